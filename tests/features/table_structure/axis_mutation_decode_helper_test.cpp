/*
 * Fills a temporary year with two forms, one stored as 30 and one as Ф12, and checks that a
 * decoded formula starts with a line for the form and a line for the table it names.
 */
#include "features/table_structure/data/local_axis_mutation_decode_helper.h"

#include "support/fixture_year.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Formulas name forms with the letter; a stored form may carry it or not.
TEST(AxisMutationDecodeHelper, FindsAFormStoredWithOrWithoutTheLetter)
{
    // Declared before the year, so it is destroyed after it and the directory outlives the fixture
    // working in it.
    QTemporaryDir dir;
    FixtureYear year = FixtureYear::createEmpty(dir.path());
    const qint64 bare = year.addForm(QStringLiteral("30"), QStringLiteral("Сведения о больнице"), 0);
    year.addTable(bare, QStringLiteral("(2100)"), QStringLiteral("Койки"), 1, 1, 3, 3);
    const qint64 lettered = year.addForm(QStringLiteral("Ф12"), QStringLiteral("Заболеваемость"), 1);
    year.addTable(lettered, QStringLiteral("(1000)"), QStringLiteral("Дети"), 1, 1, 3, 3);
    AxisMutationDecodeHelper helper(*year.databases().main);
    const struct {
        const char *expression;
        const char *formLine;
        const char *tableLine;
    } cases[] = {
        {"Ф30Т[2100]СТР1ГР2", "Форма: Ф30 Сведения о больнице", "Таблица: (2100) Койки"},
        {"Ф12Т[1000]СТР1ГР2", "Форма: Ф12 Заболеваемость", "Таблица: (1000) Дети"},
    };
    for (const auto &c : cases) {
        const QStringList lines =
            helper.decodeExpression(1, 1, QStringLiteral("Ф12"), 0, QStringLiteral("(1000)"),
                                    QString::fromUtf8(c.expression))
                .split(QLatin1Char('\n'));
        // Stops the test before the two indexed reads below, which need both lines to exist.
        ASSERT_GE(lines.size(), 2) << c.expression;
        EXPECT_EQ(lines[0], QString::fromUtf8(c.formLine)) << c.expression;
        EXPECT_EQ(lines[1], QString::fromUtf8(c.tableLine)) << c.expression;
    }
}
