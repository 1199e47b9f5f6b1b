/*
 * Checks the translation of a formula reference into readable lines: form, table, then the titles
 * of the rows and columns it names. Each test builds its own fixture year in a temporary
 * directory, and decode() runs a new service over it. The lookups go from form to table to axis
 * titles, and the text ends at the first form or table that is not found. The last test also asks
 * the title resolver directly, with merged, empty and multi-line title cells.
 */
#include "shared/services/formula/formula_reference_decode_service.h"

#include "shared/services/formula/formula_test_print.h"
#include "shared/services/formula/table_axis_title_resolver.h"
#include "support/fixture_year.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FormulaReferenceDecodeServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test reaches the year
        // without its directory.
        ASSERT_TRUE(dir.isValid());
        year.emplace(FixtureYear::create(dir.path()));
    }

    // The defaults describe a reference that stands alone; form and table matter only for kinds
    // that fill in missing context.
    FormulaDecodeResult decode(const QString &reference, FormulaDecodeControlKind kind = FormulaDecodeControlKind::direct,
                               std::optional<QString> form = std::nullopt, std::optional<QString> table = std::nullopt)
    {
        FormulaReferenceDecodeService service(year->main());
        return service.decode({reference, kind, std::move(form), std::move(table)});
    }

    // Members are destroyed in reverse order, so the year goes before the directory that holds its
    // files. Keep dir declared first.
    QTemporaryDir dir;
    // Optional because the year can be created only once the directory exists; it is filled in
    // SetUp and dereferenced unchecked afterwards.
    std::optional<FixtureYear> year;
};

const QString kF11 = QStringLiteral("Форма: Ф11 Сведения о коечном фонде");
const QString kT1000 = QStringLiteral("Таблица: (1000) Коечный фонд");

TEST_F(FormulaReferenceDecodeServiceTest, DecodesFormTableRowsAndColumns)
{
    // Titles that lie over one another are joined from the outside in with an arrow. Columns 3 and
    // 4 share the heading "Число коек", so both lines begin with it, while column 5 has a single
    // title.
    const FormulaDecodeResult r = decode("Ф11Т[1000]СТР[1..2]ГР[3..5]");
    EXPECT_EQ(r.referenceText, QStringLiteral("Ф11Т[1000]СТР[1..2]ГР[3..5]"));
    EXPECT_EQ(r.decodeText, QStringList({kF11, kT1000, "Строки:", "  стр.1 Всего -> 1",
                                         "  стр.2 в том числе: хирургия -> 2", "Графы:",
                                         "  гр.3 Число коек -> всего", "  гр.4 Число коек -> в т.ч. детских",
                                         "  гр.5 Прочие"})
                                .join('\n'));
}

TEST_F(FormulaReferenceDecodeServiceTest, GivesTheOutcomeTexts)
{
    struct Case {
        QString reference;
        FormulaDecodeControlKind kind;
        std::optional<QString> form;
        std::optional<QString> table;
        QString normalized;
        QString decode;
    };
    const auto intra = FormulaDecodeControlKind::intraTable;
    const auto direct = FormulaDecodeControlKind::direct;
    // A number is answered as a constant before any form is looked up. An intra-table reference
    // gains form and table, with (1000) rewritten to [1000]. An inter-table one gains only the
    // form, so "ГР[3]" becomes "Ф11ГР[3]" and its form reads as "Ф11ГР". Lookup ignores case
    // although the normalized text keeps it, and a row without a title, such as 9, is listed by
    // its number alone.
    const Case cases[] = {
        {" 12.5 ", intra, "Ф11", "(1000)", "12.5", "Константа: 12.5"},
        {"12.5", FormulaDecodeControlKind::interTable, std::nullopt, std::nullopt, "12.5", "Константа: 12.5"},
        {"СТР1ГР3", direct, std::nullopt, std::nullopt, "СТР1ГР3", "Форма: не найдена"},
        {"Ф99Т[1]СТР1ГР3", direct, std::nullopt, std::nullopt, "Ф99Т[1]СТР1ГР3",
         "Форма: Ф99 Расчётная форма\nТаблица: не найдена (Т[1])"},
        {"Ф77Т[1]СТР1ГР3", direct, std::nullopt, std::nullopt, "Ф77Т[1]СТР1ГР3", "Форма: не найдена (Ф77)"},
        {"СТР[2]ГР[4]", intra, "Ф11", "(1000)", "Ф11Т[1000]СТР[2]ГР[4]",
         kF11 + "\n" + kT1000 + "\nСтроки:\n  стр.2 в том числе: хирургия -> 2\nГрафы:\n  гр.4 Число коек -> в т.ч. детских"},
        {"ГР[3]", FormulaDecodeControlKind::interTable, "Ф11", "(1000)", "Ф11ГР[3]", "Форма: не найдена (Ф11ГР)"},
        {"Ф11Т(1000)СТР1", direct, std::nullopt, std::nullopt, "Ф11Т[1000]СТР1",
         kF11 + "\n" + kT1000 + "\nСтроки:\n  стр.1 Всего -> 1"},
        {"Ф11Т[7777]СТР1", direct, std::nullopt, std::nullopt, "Ф11Т[7777]СТР1", kF11 + "\nТаблица: не найдена (Т[7777])"},
        {"Ф11СТР1", direct, std::nullopt, std::nullopt, "Ф11СТР1", "Форма: не найдена (Ф11С)"},
        {"11Ф11", direct, std::nullopt, std::nullopt, "11Ф11", kF11 + "\nТаблица: не найдена"},
        {"Ф11Т[1000]", direct, std::nullopt, std::nullopt, "Ф11Т[1000]", kF11 + "\n" + kT1000},
        {"ф11т[1000]ГР[2]", direct, std::nullopt, std::nullopt, "ф11т[1000]ГР[2]", kF11 + "\n" + kT1000 + "\nГрафы:\n  гр.2 № стр."},
        {"Ф11Т[1000]СТР[9]", direct, std::nullopt, std::nullopt, "Ф11Т[1000]СТР[9]",
         kF11 + "\n" + kT1000 + "\nСтроки:\n  стр.9"},
        {"Ф11Т[2000]СТР[1..2]", direct, std::nullopt, std::nullopt, "Ф11Т[2000]СТР[1..2]",
         kF11 + "\nТаблица: (2000) Кадры\nСтроки:\n  стр.1 Врачи\n  стр.2 Средний персонал"},
    };
    for (const auto &c : cases) {
        const FormulaDecodeResult r = decode(c.reference, c.kind, c.form, c.table);
        // The reference is echoed exactly as given, blanks included; only the normalized text is
        // trimmed.
        EXPECT_EQ(r.referenceText, c.reference);
        EXPECT_EQ(r.normalizedReferenceText, c.normalized) << c.reference.toStdString();
        EXPECT_EQ(r.decodeText, c.decode) << c.reference.toStdString();
    }
}

TEST_F(FormulaReferenceDecodeServiceTest, ChainsTitlesOfMergedAndBrokenCells)
{
    const qint64 form = year->addForm("Ф30", "Тест", 3);
    // The table has three side columns and one header row, so data row 1 has its titles in sheet
    // row 2.
    const qint64 t = year->addTable(form, "(3000)", "", 3, 1, 5, 5);
    year->addTitle(t, 2, 1, 2, 2, "Раздел\n1");   // merged over side columns 1 and 2
    year->addTitle(t, 2, 3, 2, 3, "итого");
    year->addTitle(t, 3, 1, 3, 2, "");             // the first cell covering columns 1 and 2 is empty
    year->addTitle(t, 3, 2, 3, 2, "скрыто");
    year->addTitle(t, 3, 3, 3, 3, "3");
    const TableAxisTitleResolver resolver(year->main());
    // The merged cell covers side columns 1 and 2 but is named once, and its line break becomes a
    // blank.
    EXPECT_EQ(resolver.resolveRowTitle(3, 1, 1, t), QStringLiteral("Раздел 1 -> итого"));
    // For column 2 the first covering cell wins although it is empty, so "скрыто" never shows and
    // only the title of column 3 remains.
    EXPECT_EQ(resolver.resolveRowTitle(3, 1, 2, t), QStringLiteral("3"));
    year->addTitle(t, 4, 1, 4, 1, "a\r\nb");
    // Carriage return and line feed each turn into a blank, which is why there are two.
    EXPECT_EQ(resolver.resolveRowTitle(3, 1, 3, t), QStringLiteral("a  b"));
    EXPECT_EQ(resolver.resolveRowTitle(3, 1, 40, t), QString());
    // With no side columns there is nowhere to look for a row title; zero header rows below do the
    // same for a column.
    EXPECT_EQ(resolver.resolveRowTitle(0, 1, 1, t), QString());
    EXPECT_EQ(resolver.resolveColTitle(2, 3, year->ids().tableF11_1000), QStringLiteral("Число коек -> всего"));
    EXPECT_EQ(resolver.resolveColTitle(0, 3, year->ids().tableF11_1000), QString());
    // The table has no title of its own, so its line ends after the number without a trailing
    // blank.
    EXPECT_EQ(decode("Ф30Т[3000]СТР[1]").decodeText,
              QStringLiteral("Форма: Ф30 Тест\nТаблица: (3000)\nСтроки:\n  стр.1 Раздел 1 -> итого"));
}

} // namespace
