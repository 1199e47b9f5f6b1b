/*
 * Checks the text the prompt builder produces from a real fixture database: the table catalogue,
 * the section of one control, the shared glossary and the list of uncovered cells. The fixture
 * creates a year in a temporary directory and loads the validation context from it, and each test
 * then creates its own builder on the main database. Glossary labels appear after
 * beginAxisGlossaryBatch, and neighbours are added after the sections whose operands they
 * complete. Table (1000) of the fixture has 3 data rows and 3 data columns, (2000) has 2 of each,
 * and many expected counts rest on these sizes.
 */
#include "features/ai_review/data/control_ai_prompt_builder.h"

#include "features/form_controls/data/local_form_controls_repository.h"
#include "features/form_controls/domain/control_validator.h"
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "support/fixture_year.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Holds what the tests share. A fresh directory and year are created for each test, so no builder
// cache or database state carries over.
class ControlAiPromptBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The year needs the path of a valid directory, so it is created here and not as a plain
        // member. The assertion before it stops the setup if there is no directory.
        year.emplace(FixtureYear::create(dir.path()));
        context = LocalFormControlsRepository(year->main()).loadControlValidationContext();
    }

    // Makes an intra-table control of form Ф11 with id 7. Tests that need another kind change the
    // first element of the pair afterwards, and the record stays the same.
    static ControlAiBatchItem intra(const QString &left, const QString &right, const QString &cycl = {},
                                    const QString &table = QStringLiteral("(1000)"))
    {
        ControlRecord r;
        r.id = 7;
        r.formName = QStringLiteral("Ф11");
        r.tableName = table;
        r.leftExpression = left;
        r.rightExpression = right;
        r.cycl = cycl;
        return {FormControlKind::intraTable, r};
    }

    // Declared before the year on purpose: members are destroyed in reverse order, so the year is
    // gone before its directory is removed.
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    ControlValidationContext context;
};

TEST_F(ControlAiPromptBuilderTest, CatalogueListsEachTableOnceWithGridColumnNumbers)
{
    ControlAiPromptBuilder builder(year->main());
    ControlAiBatchItem inter = intra(QStringLiteral("Т[1000]СТР1ГР3"), QStringLiteral("Т[2000]СТР1ГР2"));
    inter.first = FormControlKind::interTable;
    // Table (1000) is named by three of the five controls and must still be listed once. Table
    // (7777) does not exist in the fixture and is left out without an error.
    const QString catalog = builder.buildTableCatalogForControls(
        {intra(QStringLiteral("СТР1ГР3"), QStringLiteral("СТР2ГР3")), inter,
         intra(QStringLiteral("СТР1ГР4"), QStringLiteral("СТР3ГР4")),
         intra(QStringLiteral("СТР1ГР2"), QStringLiteral("СТР2ГР2"), {}, QStringLiteral("(2000)")),
         intra(QStringLiteral("СТР1"), QStringLiteral("СТР2"), {}, QStringLiteral("(7777)"))},
        context);
    EXPECT_EQ(catalog.count(QStringLiteral("### Таблица (1000) (форма Ф11)")), 1);
    EXPECT_EQ(catalog.count(QStringLiteral("### Таблица (2000) (форма Ф11)")), 1);
    EXPECT_FALSE(catalog.contains(QStringLiteral("(7777)")));
    // 3 data rows × 3 data columns of (1000), then 2 × 2 of (2000).
    EXPECT_EQ(catalog.count(QStringLiteral("(полная сетка макета:")), 9 + 4);
    // Shows the two numberings side by side. Data row 1 is row 3 of the full grid and data row 3
    // is row 5, an offset of 2 for the header rows, while a data column keeps its grid number,
    // here 3 to 5.
    EXPECT_TRUE(catalog.contains(QStringLiteral("\nстр.1 гр.3 (полная сетка макета: строка 3, колонка 3) — строка: "
                                                "Всего -> 1; графа: Число коек -> всего\n")));
    EXPECT_TRUE(catalog.contains(QStringLiteral("стр.3 гр.5 (полная сетка макета: строка 5, колонка 5)")));
    EXPECT_TRUE(catalog.contains(QStringLiteral("\n\n### Таблица (2000) (форма Ф11)\n")));
}

TEST_F(ControlAiPromptBuilderTest, ControlSectionUsesGlossaryLabelsAndCachesDecodings)
{
    ControlAiPromptBuilder builder(year->main());
    ControlValidator validator;
    // Rows come from the cycle and columns from the operands. This combination brings the closing
    // hint that columns are compared within each row.
    const ControlAiBatchItem item = intra(QStringLiteral("ГР3"), QStringLiteral("ГР4+ГР5"), QStringLiteral("СТР[1..2]"));

    // Without a batch started the operands are written out.
    const QString plain = builder.buildControlSection(item.first, item.second, context, validator);
    EXPECT_TRUE(plain.startsWith(QStringLiteral("## Контроль id=7\n- Тип: intraTable\n"
                                                "- Форма (имя в БД): Ф11 («Сведения о коечном фонде»)\n"
                                                "- Таблица (имя в БД): (1000) («Коечный фонд»)\n")))
        << plain.toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral("  расшифровка:\n")));
    EXPECT_TRUE(plain.contains(QStringLiteral("(ControlValidator): да\n")));
    EXPECT_TRUE(plain.endsWith(QStringLiteral("не как суммы [Ст…] по столбцам.)\n")));

    builder.beginAxisGlossaryBatch();
    // The plain section above has already loaded titles and decodings, so building the labelled
    // one must not add a single query.
    const qint64 before = builder.queryCount();
    const QString labelled = builder.buildControlSection(item.first, item.second, context, validator);
    EXPECT_EQ(builder.queryCount(), before) << "titles and decodings come from the caches";
    EXPECT_TRUE(labelled.contains(QStringLiteral("- операнд: Ф11Т[1000]ГР3\n  строки области: —, см. справочник.\n"
                                                 "  графы: [Гр1], см. справочник.")))
        << labelled.toStdString();
    // Comes after the section on purpose: columns 3, 4 and 5 already have labels from the
    // formulas, so none is left as a neighbour. The operands name no rows themselves, so row 2 can
    // still be listed as one.
    builder.appendBatchAxisNeighbors({item}, 80, 3);
    const QString glossary = builder.buildAxisDedupGlossarySection();
    EXPECT_TRUE(glossary.contains(QStringLiteral("[Гр1] гр.3 Число коек -> всего"))) << glossary.toStdString();
    // One table: every row is a neighbour candidate; the columns all appear in formulas already.
    EXPECT_TRUE(glossary.contains(QStringLiteral("### Соседние строки таблицы")));
    EXPECT_FALSE(glossary.contains(QStringLiteral("### Соседние графы таблицы")));
    EXPECT_TRUE(glossary.contains(QStringLiteral("] стр.2 в том числе: хирургия -> 2")));
}

TEST_F(ControlAiPromptBuilderTest, InvalidControlIsReportedNotThrown)
{
    ControlAiPromptBuilder builder(year->main());
    ControlValidator validator;
    ControlAiBatchItem item = intra(QStringLiteral("СТР9ГР3"), QStringLiteral("СТР1ГР3"));
    // A control without an id is one that is not stored yet, and its heading says "new".
    item.second.id.reset();
    const QString s = builder.buildControlSection(item.first, item.second, context, validator);
    EXPECT_TRUE(s.startsWith(QStringLiteral("## Контроль id=new\n")));
    // Row 9 is outside the three data rows. The validator's reason follows in the brackets, and
    // the rest of the section is still built.
    EXPECT_TRUE(s.contains(QStringLiteral("(ControlValidator): нет ("))) << s.toStdString();
}

TEST_F(ControlAiPromptBuilderTest, NeighboursOfSeveralTablesStayWithinRadius)
{
    ControlAiPromptBuilder builder(year->main());
    builder.beginAxisGlossaryBatch();
    // No control section is built here, so every glossary entry comes from this call. The last
    // argument is the radius: with 0 each of the two tables gives just the row and the column its
    // control mentions, hence two rows and two columns in all.
    builder.appendBatchAxisNeighbors({intra(QStringLiteral("СТР1ГР3"), QStringLiteral("СТР1ГР3")),
                                      intra(QStringLiteral("СТР2ГР2"), QStringLiteral("СТР2ГР2"), {},
                                            QStringLiteral("(2000)"))},
                                     80, 0);
    const QString g = builder.buildAxisDedupGlossarySection();
    EXPECT_EQ(g.count(QStringLiteral("] стр.")), 2) << g.toStdString();
    EXPECT_EQ(g.count(QStringLiteral("] гр.")), 2) << g.toStdString();
    EXPECT_TRUE(g.contains(QStringLiteral("] гр.3 Число коек -> всего")));
}

TEST_F(ControlAiPromptBuilderTest, UncoveredCellsOnlyForOneTableBatches)
{
    ControlAiPromptBuilder builder(year->main());
    LocalFormDataEntryRepository layouts(year->main(), year->userData());
    ControlAiBatchItem inter = intra(QStringLiteral("Т[1000]СТР1ГР3"), QStringLiteral("Т[2000]СТР1ГР2"));
    inter.first = FormControlKind::interTable;
    const ControlAiBatchItem a = intra(QStringLiteral("СТР1ГР3"), QStringLiteral("СТР2ГР3"));
    const ControlAiBatchItem other = intra(QStringLiteral("СТР1ГР2"), QStringLiteral("СТР2ГР2"), {},
                                           QStringLiteral("(2000)"));
    // No value means that the section does not apply: an empty batch, two tables, a control
    // between tables or a table without a layout. This differs from a section saying that nothing
    // is uncovered.
    EXPECT_FALSE(builder.uncoveredSectionForIntraTableBatch(layouts, {}));
    EXPECT_FALSE(builder.uncoveredSectionForIntraTableBatch(layouts, {a, other}));
    EXPECT_FALSE(builder.uncoveredSectionForIntraTableBatch(layouts, {a, inter}));
    EXPECT_FALSE(builder.uncoveredSectionForIntraTableBatch(
        layouts, {intra(QStringLiteral("СТР1"), QStringLiteral("СТР2"), {}, QStringLiteral("(7777)"))}));

    // The control touches two of the nine cells, rows 1 and 2 of column 3, so the list has
    // entries.
    const std::optional<QString> some = builder.uncoveredSectionForIntraTableBatch(layouts, {a});
    ASSERT_TRUE(some);
    EXPECT_TRUE(some->startsWith(QStringLiteral("## Непокрытые ячейки области данных (ключи gridRow_cN)\n- ")))
        << some->toStdString();

    // Rows 1 to 3 by columns 3 to 5 cover all nine cells. The result is still a value, with the
    // short heading and a note in place of the list.
    const std::optional<QString> none = builder.uncoveredSectionForIntraTableBatch(
        layouts, {intra(QStringLiteral("СТР[1..3]ГР[3..5]"), QStringLiteral("0"))});
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, QStringLiteral("## Непокрытые ячейки области данных\n"
                                    "(все ячейки упоминаются в выбранных контролях или нет области данных)"));
}

} // namespace
