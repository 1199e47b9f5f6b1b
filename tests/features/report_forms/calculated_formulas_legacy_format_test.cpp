/*
 * Pins down the tab-separated text form of a calculated formula. One test parses single lines,
 * good and bad; one writes a value set and parses the result again; the last maps the words for
 * the calculation type and the yes/no fields. Writing and parsing are not exact inverses: some
 * characters are replaced on the way out and need conditionFromFile to come back.
 */
#include "features/report_forms/domain/calculated_formulas_legacy_format.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace CalculatedFormulasLegacyFormat;

TEST(CalculatedFormulasLegacyFormatTest, LineReading)
{
    struct Case {
        const char *name;
        QString line;
        bool valid;
        qint64 average = 0;
        QString types{};
    };
    // The ninth field must hold a value, while an empty tenth field reads as average 0. From the
    // eleventh field on, the rest of the line is the types text with its tabs kept, so "1\t2\t3"
    // stays one value.
    const QList<Case> cases = {
        {"nine fields", QStringLiteral("Ф1\t(1)\t1\t2\tTrue\tf\tc\t1\tFalse"), true, 0, {}},
        {"eleven fields, types with tabs", QStringLiteral(" Ф1 \t(1)\t1\t2\tTrue\tf\tc\t1\ttrue\t1\t1\t2\t3"), true, 1,
         QStringLiteral("1\t2\t3")},
        {"average 2", QStringLiteral("Ф1\t(1)\t1\t2\tTrue\tf\tc\t1\tFalse\t2\t*"), false},
        {"average empty", QStringLiteral("Ф1\t(1)\t1\t2\tTrue\tf\tc\t1\tFalse\t\t*"), true, 0, QStringLiteral("*")},
        {"country empty", QStringLiteral("Ф1\t(1)\t1\t2\tTrue\tf\tc\t1\t\t0\t*"), false},
        {"row not a number", QStringLiteral("Ф1\t(1)\tx\t2\tTrue\tf\tc\t1\t0\t0\t*"), false},
        {"empty", QString(), false},
        {"only CR", QStringLiteral("\r"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = tryParseLine(c.line);
        // A wrong verdict ends the test here, so the fields below are read only from a line that
        // was expected to parse.
        ASSERT_EQ(p.has_value(), c.valid);
        if (p) {
            EXPECT_EQ(p->average, c.average);
            EXPECT_EQ(p->types, c.types);
        }
    }
}

TEST(CalculatedFormulasLegacyFormatTest, EveryWrittenLineReadsBack)
{
    LineValues v;
    v.formName = QStringLiteral("Ф99");
    v.tableName = QStringLiteral("(1000)");
    v.rowIndex = -1;
    v.columnIndex = 3;
    v.calcType = calcTypeDbToLegacyFile(QStringLiteral(" CNT "));
    v.formula = QStringLiteral("Ф11Т1000С1Г3\t+\r\nФ11Т1000С2Г3");
    v.conditionText = QStringLiteral("a\r\nb");
    v.koeff = 2;
    v.country = 1;
    v.average = 0;
    // As the last field, the types may keep their tab; only the line feed has to be replaced to
    // keep the record on one line.
    v.types = QStringLiteral("1\t2\n3");
    const QString line = formatLine(v);
    EXPECT_FALSE(line.contains(u'\n'));
    EXPECT_FALSE(line.contains(u'\r'));
    const auto p = tryParseLine(line);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->calcType, QStringLiteral("False"));
    // In the formula the tab becomes a space for good, since a tab would start a new field. CR
    // turns into U+0002 and LF into U+0001.
    EXPECT_EQ(p->formula, QStringLiteral("Ф11Т1000С1Г3 +\u0002\u0001Ф11Т1000С2Г3"));
    EXPECT_EQ(conditionFromFile(p->conditionText), QStringLiteral("a\r\nb"));
    EXPECT_EQ(p->koeff, 2);
    EXPECT_EQ(p->country, 1);
    EXPECT_EQ(conditionFromFile(p->types), QStringLiteral("1\t2\n3"));
}

TEST(CalculatedFormulasLegacyFormatTest, CalculationTypes)
{
    for (const char *sum : {"true", "True", "sum", ""})
        EXPECT_EQ(calcTypeLegacyFileToDb(QString::fromUtf8(sum)), QStringLiteral("sum")) << sum;
    for (const char *cnt : {"False", "false", "cnt", " CNT "})
        EXPECT_EQ(calcTypeLegacyFileToDb(QString::fromUtf8(cnt)), QStringLiteral("cnt")) << cnt;
    EXPECT_EQ(calcTypeDbToLegacyFile(QStringLiteral("sum")), QStringLiteral("True"));
    EXPECT_EQ(tryParseLegacyBoolOrInt(QStringLiteral(" TRUE ")), 1);
    EXPECT_EQ(tryParseLegacyBoolOrInt(QStringLiteral("7")), 7);
    EXPECT_FALSE(tryParseLegacyBoolOrInt(QStringLiteral("да")));
}
