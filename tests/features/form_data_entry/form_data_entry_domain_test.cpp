/*
 * Checks how form tables are listed, addressed, coloured, controlled and broken down, mostly as
 * pure functions fed with hand-built values; the last test alone opens a database. Most
 * expectations depend on one cell having several names. With two fixed columns, data column 0 is
 * ГР3 in a formula and 4 in a stored key; with three fixed rows, data row 0 is СТР1 and stored row
 * 5. Each test builds its own data, so no order between them matters. Where results are nested,
 * they are first flattened into texts, so one comparison covers both content and order.
 */
#include "shared/data/organisation_tree.h"
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "shared/data/form_table_cell_coordinates.h"
#include "features/form_data_entry/domain/form_table_cell_highlight.h"
#include "features/form_data_entry/domain/form_tables_tree_form.h"
#include "features/form_data_entry/domain/form_table_summary_breakdown_builder.h"
#include "features/form_data_entry/domain/report_control_evaluator.h"
#include "core/utils/app_error.h"
#include "support/fixture_year.h"
#include "support/gtest_qt_printers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// The totals include the fixed part: layoutOf(2, 3, 6, 8) leaves 4 data columns and 5 data rows.
// Columns come before rows in both pairs, and all four are plain ints, so a swapped pair would
// still compile.
FormTableLayoutForEntry layoutOf(int fixedColumns, int fixedRows, int totalColumns, int totalRows, bool floatType = false)
{
    FormTableLayoutForEntry l;
    l.fixedColumns = fixedColumns;
    l.fixedRows = fixedRows;
    l.totalColumns = totalColumns;
    l.totalRows = totalRows;
    l.floatType = floatType;
    return l;
}

// A tree form as its texts: the form's title, then its tables' titles in
// order, or "(not loaded)".
QStringList treeTexts(const FormTablesTreeForm &form)
{
    QStringList texts{form.title};
    // An absent list and an empty one must stay apart: a form known to have no tables gives its
    // title alone, as "Ф2 - Б" does below.
    if (!form.tables)
        return texts << QStringLiteral("(not loaded)");
    for (const FormTablesTreeForm::Table &t : *form.tables)
        texts << t.title;
    return texts;
}

// The id goes into the title, so the expected texts show which table landed where even when names
// are equal: "1000 Т7" before "1000 Т5".
FormDataTableSummary table(qint64 id, const QString &name)
{
    return {id, name, QStringLiteral("Т") + QString::number(id)};
}

} // namespace

// The input lists are deliberately out of order. In the first case Ф99 has the lowest sort, 0, and
// would lead the result if calculated forms were kept; Ф3 and Ф4 tie on sort 1 and fall back to
// ids 3 and 4; Ф1 has the lowest id but sort 2, so it comes last. The name cases follow code
// points: A, B, a, b, then А, Б, а.
TEST(FormTablesTreeFormTest, EnteredFormsTheirTextsAndTablesInPlainTextOrder)
{
    const struct {
        const char *what;
        QList<FormDataFormSummary> forms;
        QHash<qint64, QList<FormDataTableSummary>> tables;
        QList<QStringList> expected;
    } cases[] = {
        {"calculated forms are left out; by sort, then id",
         {{3, QStringLiteral("Ф3"), QStringLiteral("В"), 1, false},
          {1, QStringLiteral("Ф1"), QStringLiteral("А"), 2, false},
          {2, QStringLiteral("Ф99"), QStringLiteral("Р"), 0, true},
          {4, QStringLiteral("Ф4"), QStringLiteral("Г"), 1, false}},
         {},
         {{QStringLiteral("Ф3 - В"), QStringLiteral("(not loaded)")},
          {QStringLiteral("Ф4 - Г"), QStringLiteral("(not loaded)")},
          {QStringLiteral("Ф1 - А"), QStringLiteral("(not loaded)")}}},
        {"a blank form title keeps the dash",
         {{1, QStringLiteral("Ф1"), QString(), 0, false}},
         {},
         {{QStringLiteral("Ф1 - "), QStringLiteral("(not loaded)")}}},
        {"upper case before lower, as the store's case-blind order does not",
         {{1, QStringLiteral("Ф1"), QStringLiteral("А"), 0, false}},
         {{1, {table(1, QStringLiteral("a1")), table(2, QStringLiteral("A2")), table(3, QStringLiteral("B1")),
               table(4, QStringLiteral("b2"))}}},
         {{QStringLiteral("Ф1 - А"), QStringLiteral("A2 Т2"), QStringLiteral("B1 Т3"), QStringLiteral("a1 Т1"),
           QStringLiteral("b2 Т4")}}},
        {"Latin before Cyrillic, Cyrillic capitals before small letters",
         {{1, QStringLiteral("Ф1"), QStringLiteral("А"), 0, false}},
         {{1, {table(1, QStringLiteral("а1")), table(2, QStringLiteral("Б1")), table(3, QStringLiteral("А2")),
               table(4, QStringLiteral("b1"))}}},
         {{QStringLiteral("Ф1 - А"), QStringLiteral("b1 Т4"), QStringLiteral("А2 Т3"), QStringLiteral("Б1 Т2"),
           QStringLiteral("а1 Т1")}}},
        {"equal names keep the store's order; a form with no tables is loaded",
         {{1, QStringLiteral("Ф1"), QStringLiteral("А"), 0, false}, {2, QStringLiteral("Ф2"), QStringLiteral("Б"), 0, false}},
         {{1, {table(7, QStringLiteral("1000")), table(5, QStringLiteral("1000"))}}, {2, {}}},
         {{QStringLiteral("Ф1 - А"), QStringLiteral("1000 Т7"), QStringLiteral("1000 Т5")},
          {QStringLiteral("Ф2 - Б")}}},
    };
    for (const auto &c : cases) {
        const QList<FormTablesTreeForm> forms =
            enteredFormTablesTreeForms(c.forms, [&](qint64 formId) -> std::optional<QList<FormDataTableSummary>> {
                // value() alone would return an empty list for an unknown id, and a form that was
                // not loaded would pass for one without tables.
                if (!c.tables.contains(formId))
                    return std::nullopt;
                return c.tables.value(formId);
            });
        QList<QStringList> texts;
        for (const FormTablesTreeForm &f : forms)
            texts << treeTexts(f);
        EXPECT_EQ(texts, c.expected) << c.what;
    }
}

// Two pair orders meet here: a worksheet cell is {row, column}, while DataCell and the stored key
// put the column first.
TEST(FormTableCellCoordinatesTest, GridDataAndStoredCells)
{
    const FormTableLayoutForEntry l = layoutOf(2, 3, 6, 8);
    // Worksheet indices start at 0, so row 3 and column 2 are the first ones past three header
    // rows and two side-title columns.
    EXPECT_EQ(dataGridIndicesForWorksheetCell({3, 2}, l), (DataCell{0, 0}));
    // A stored number is the data index plus the fixed count plus 2: column 0 + 2 + 2 = 4, row 0 +
    // 3 + 2 = 5.
    EXPECT_EQ(cellValueStorageKey(0, 0, l), QStringLiteral("4_5"));
    // Row 2 is still a header row; in the next check column 1 is still a side title. Neither has a
    // data cell.
    EXPECT_FALSE(dataGridIndicesForWorksheetCell({2, 5}, l));
    EXPECT_FALSE(dataGridIndicesForWorksheetCell({5, 1}, l));
    // Every data cell must survive the trip to the worksheet and back. The call takes row then
    // column, the expected DataCell column then row.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(dataGridIndicesForWorksheetCell(worksheetCellForDataGrid(r, c, l), l), (DataCell{c, r}));
    // The data area spans stored columns 4 to 7 and rows 5 to 9. The checks take its first and
    // last corners and a step outside: 3 on the left, 4 above, 8 on the right.
    EXPECT_TRUE(storedCellInDataArea(4, 5, l));
    EXPECT_FALSE(storedCellInDataArea(3, 5, l)); // side-title column
    EXPECT_FALSE(storedCellInDataArea(4, 4, l)); // header row
    EXPECT_TRUE(storedCellInDataArea(7, 9, l));
    EXPECT_FALSE(storedCellInDataArea(8, 9, l));
    // A key is exactly two numbers around one underscore; a letter, a missing half or a third part
    // must give no result, not a partly read cell.
    for (const char *bad : {"x_4", "_4", "3_", "3_4_5"})
        EXPECT_FALSE(parseCellValueKey(QString::fromLatin1(bad))) << bad;
}

// More controls of one kind deepen its colour: for intra-table counts 1, 2 and 5 blue falls from
// 187 to 165 to 100. Mixed kinds are averaged with their counts as weights. For 2, 1, 1 the blue
// is (2 * 165 + 255 + 222) / 4 = 201.75, rounded to 202.
TEST(FormTableCellHighlightTest, ControlColoursByCounts)
{
    const struct {
        int a, b, c, r, g, bl;
    } cases[] = {{1, 0, 0, 255, 255, 187}, {2, 0, 0, 255, 255, 165}, {5, 0, 0, 255, 255, 100},
                 {0, 1, 0, 187, 222, 255}, {0, 0, 1, 255, 196, 222}, {1, 1, 0, 221, 239, 221},
                 {2, 1, 1, 238, 232, 202}};
    for (const auto &k : cases) {
        FormTableControlCellHighlight e;
        e.intraTableCount = k.a;
        e.interTableCount = k.b;
        e.interFormCount = k.c;
        EXPECT_EQ(FormTableCellHighlight::controlRgb(&e), (FormTableHighlightRgb{k.r, k.g, k.bl}))
            << k.a << k.b << k.c;
    }
    // No entry and an entry with all counts at zero both mean no colour, rather than white or
    // black.
    EXPECT_FALSE(FormTableCellHighlight::controlRgb(nullptr));
    const FormTableControlCellHighlight none{};
    EXPECT_FALSE(FormTableCellHighlight::controlRgb(&none));
    EXPECT_EQ(FormTableHighlightRgb({1, 2, 3}).toString(), QStringLiteral("rgb(1, 2, 3)"));
}

// The mask has three bits, and combined colours are not plain averages. Masks 1 and 2 lie (0, 0,
// 24) and (24, 0, 24) below white; two thirds of their sum is (16, 0, 32), which gives mask 3 its
// 239, 255, 223. With all three bits the factor is one half.
TEST(FormTableCellHighlightTest, FormulaMaskColours)
{
    const struct {
        int mask, r, g, b;
    } colours[] = {{1, 255, 255, 231}, {2, 231, 255, 231}, {3, 239, 255, 223}, {4, 231, 231, 255},
                   {5, 239, 239, 239}, {6, 223, 239, 239}, {7, 231, 243, 231}};
    for (const auto &k : colours)
        EXPECT_EQ(FormTableCellHighlight::formulaRgb(k.mask), (FormTableHighlightRgb{k.r, k.g, k.b})) << k.mask;
    // Only 1 to 7 have a colour: 0 has no bit set and 8 lies beyond the third bit.
    EXPECT_FALSE(FormTableCellHighlight::formulaRgb(0));
    EXPECT_FALSE(FormTableCellHighlight::formulaRgb(8));
}

// Keys of the index read row_cColumn, counted from 0 over data cells. With two fixed columns ГР3
// is c0, so control 1 covers c0 to c2 in rows 0 and 1, and control 2 covers c0 in rows 0 to 4.
TEST(FormTableCellHighlightTest, IndexOfControlsOverTheDataCells)
{
    const FormTableLayoutForEntry layout = layoutOf(2, 3, 7, 8);
    auto control = [](qint64 id, FormTableHighlightControlKind kind, const QString &l, const QString &r,
                      const QString &relation, const QString &cycl) {
        FormTableHighlightControl c;
        c.id = id;
        c.kind = kind;
        c.leftExpression = l;
        c.rightExpression = r;
        c.relation = relation;
        c.cycl = cycl;
        return c;
    };
    QList<FormTableHighlightControl> controls = {
        control(1, FormTableHighlightControlKind::intraTable, QStringLiteral("ГР3"), QStringLiteral("ГР4+ГР5"),
                QStringLiteral(">="), QStringLiteral("СТР[1..2]")),
        control(2, FormTableHighlightControlKind::intraTable, QStringLiteral("ГР3"), QStringLiteral("0"),
                QStringLiteral("="), QStringLiteral("СТР[1..5]")),
        control(3, FormTableHighlightControlKind::intraTable, QStringLiteral("ГР3"), QStringLiteral("ГР4"),
                QStringLiteral("="), QString()), // no rows: nothing
        control(4, FormTableHighlightControlKind::interTable, QStringLiteral("Т[2000]СТР1ГР3"), QStringLiteral("1"),
                QStringLiteral("="), QString()), // another table of the form
        control(5, FormTableHighlightControlKind::interForm, QStringLiteral("Ф123Т[1000]СТР1ГР3"),
                QStringLiteral("Ф12Т(1000)СТР2ГР3"), QStringLiteral("="), QString()),
    };
    // ГР1 is a side-title column, so these seven add no mark. They bring the list to twelve
    // controls, the number the progress checks below expect.
    for (int i = 6; i <= 12; ++i)
        controls.append(control(i, FormTableHighlightControlKind::intraTable, QStringLiteral("СТР1ГР1"),
                                QStringLiteral("0"), QStringLiteral(">="), QString())); // side titles only
    int progressCalls = 0;
    int yields = 0;
    // The form number and the table name decide which references count as this table's own.
    // Progress is reported once per control, including those that mark nothing, while the yield
    // callback runs less often.
    const FormTableControlHighlightIndex index = FormTableCellHighlight::controlIndexReporting(
        controls, QStringLiteral("12"), layout,
        [&](const FormTableHighlightBuildProgress &p) {
            ++progressCalls;
            EXPECT_EQ(p.total, 12);
        },
        QStringLiteral("(1000)"), [&] { ++yields; });
    EXPECT_EQ(progressCalls, 12);
    EXPECT_EQ(yields, 2);
    // ASSERT ends the test here if one of these entries is missing, before the checks below reach
    // into it through the arrow.
    for (const char *k : {"0_c0", "0_c1", "0_c2", "1_c0", "1_c1", "1_c2"})
        ASSERT_TRUE(index[QString::fromLatin1(k)]) << k;
    // Column c1 is ГР4, which only control 1 reads in a row it can resolve; control 3 names it too
    // but has no rows.
    EXPECT_EQ(index[QStringLiteral("0_c1")]->intraTableCount, 1);
    EXPECT_EQ(index[QStringLiteral("0_c0")]->intraTableCount, 2); // controls 1 and 2
    EXPECT_TRUE(index[QStringLiteral("4_c0")]->mustBeZero);
    EXPECT_FALSE(index[QStringLiteral("0_c1")]->mustBeZero);
    // One key for each of rows 0 to 4 in column c0, all from control 2. Control 1 touches 0_c0 as
    // well and does not cancel the mark.
    EXPECT_EQ(index.mustBeZeroKeys().size(), 5);
    // Ф123 does not name form Ф12; Ф12Т(1000) does, on data row 1, column 0.
    ASSERT_TRUE(index[QStringLiteral("1_c0")]);
    EXPECT_EQ(index[QStringLiteral("1_c0")]->interFormCount, 1);
    // This would be 1 if Ф123 were taken for form 12 by its first digits, since that side of
    // control 5 points at row 1, ГР3.
    EXPECT_EQ(index[QStringLiteral("0_c0")]->interFormCount, 0);
    // Control 4 names the same row and column but in table 2000, so counting it here would mean
    // the table part was ignored.
    EXPECT_EQ(index[QStringLiteral("0_c0")]->interTableCount, 0);

    // Control 2 with only its relation changed: the right side is still 0, but "at least zero"
    // does not force the cell to be zero.
    FormTableHighlightControl notZero = controls[1];
    notZero.relation = QStringLiteral(">=");
    EXPECT_FALSE(FormTableCellHighlight::isMustBeZeroControl(notZero));
    // Zero is recognised by value, not spelling: a decimal point, a decimal comma and a minus sign
    // are all accepted.
    for (const char *zero : {"0", "0.0", "0,00", "-0"}) {
        FormTableHighlightControl z = controls[1];
        z.rightExpression = QString::fromLatin1(zero);
        EXPECT_TRUE(FormTableCellHighlight::isMustBeZeroControl(z)) << zero;
    }
    EXPECT_EQ(FormTableCellHighlight::tableParen(QStringLiteral("т(1000)")), QStringLiteral("(1000)"));
    // A total of 0 gives no fraction at all, which spares the caller a division by zero.
    EXPECT_EQ(FormTableHighlightBuildProgress({QString(), 3, 0}).fraction(), std::nullopt);
}

// Rules are evaluated in list order, and a section header is written whenever the section changes.
// The inter-table header therefore appears twice, before rule 1 and again before rule 5, because
// rule 4 belongs to a single table.
TEST(ReportControlEvaluatorTest, SectionsLinesAndNumbers)
{
    OrderedTableFormulaBundles bundles;
    TableFormulaBundle t1000{{1, 5, 6, false}, {}};
    // Rows 1..3 of column 3 (stored column 4, rows 3..5) and column 4.
    t1000.values = {{QStringLiteral("4_3"), 10}, {QStringLiteral("4_4"), 6}, {QStringLiteral("4_5"), 4},
                    {QStringLiteral("5_3"), 5},  {QStringLiteral("5_4"), 1}, {QStringLiteral("5_5"), 1}};
    // The bundle key is form and table joined by a bar; a rule naming a table without a bundle, as
    // rule 2 does with 9999, cannot be computed.
    bundles.insert(QStringLiteral("12|1000"), t1000);
    bundles.insert(QStringLiteral("12|2000"), TableFormulaBundle{{1, 3, 3, true}, {{QStringLiteral("3_3"), 7.25}}});
    // The arguments read as a formula, left, relation, right, but ReportControlRule takes the
    // relation after both sides. All three are strings, so a mix-up would compile.
    auto rule = [](qint64 id, std::optional<QString> form, std::optional<QString> table, const QString &l,
                   const QString &relation, const QString &r, const QString &cycl = {}) {
        return ReportControlRule{id, form, table, l, r, relation, cycl, QStringLiteral("к") + QString::number(id)};
    };
    const QList<ReportControlRule> rules = {
        rule(1, QStringLiteral("12"), std::nullopt, QStringLiteral("Т[1000]СТР1ГР3"), QStringLiteral("<"),
             QStringLiteral("Т[2000]СТР1ГР2")),
        rule(2, QStringLiteral("12"), std::nullopt, QStringLiteral("Т[1000]СТР1ГР3"), QStringLiteral(">="),
             QStringLiteral("Т[9999]СТР1ГР3")),
        rule(4, QStringLiteral("12"), QStringLiteral("1000"), QStringLiteral("СТР1"), QStringLiteral("="),
             QStringLiteral("СТР2+СТР3"), QStringLiteral("ГР[3..4]")),
        rule(5, QStringLiteral("12"), std::nullopt, QStringLiteral("Т[1000]СТР1ГР3"), QStringLiteral("??"),
             QStringLiteral("Т[1000]СТР1ГР3")),
        rule(6, std::nullopt, QStringLiteral("1000"), QStringLiteral("Ф12Т[1000]СТР1ГР3"), QStringLiteral("<>"),
             QStringLiteral("Ф12Т[1000]СТР1ГР3")),
    };
    // The form number is passed with spaces around it, yet must match the bundles and appear as
    // plain 12 in the labels.
    const QList<FormTableControlViolation> v =
        ReportControlEvaluator().evaluate(bundles, QStringLiteral(" 12 "), QStringLiteral("1000"), rules);
    // One text per result: headers start with "# ", and a trailing " !" marks a rule that could
    // not be computed.
    QStringList shape;
    for (const FormTableControlViolation &x : v)
        shape << (x.isSectionHeader ? QStringLiteral("# ") + x.comment
                                    : QString::number(x.controlId) + QLatin1Char(' ') + x.cycleLabel + QLatin1Char(' ')
                                          + x.digitsRaw() + (x.notComputed ? QStringLiteral(" !") : QString()));
    // Rule 4 runs over ГР3 and ГР4: 10 = 6 + 4 holds and leaves no line, 5 = 1 + 1 fails and gives
    // "5=2". Rule 5 has an unknown relation and is still listed, not dropped. Rule 6 has no form,
    // so its label is empty and two spaces follow the id.
    EXPECT_EQ(shape, (QStringList{QStringLiteral("# 12 - межтабличный контроль"),
                                  QStringLiteral("1 12 10<7"), QStringLiteral("2 12 12Т[1000]СТР[1]ГР[3]>=12Т[9999]СТР[1]ГР[3] !"),
                                  QStringLiteral("# 12т1000"), QStringLiteral("4 ГР412т1000 5=2"),
                                  QStringLiteral("# 12 - межтабличный контроль"), QStringLiteral("5 12 10??10"),
                                  QStringLiteral("# Межформенный контроль"), QStringLiteral("6  10<>10")}))
        << shape.join(QLatin1Char('|')).toStdString();
    // Index 2 is rule 2, after the header and rule 1.
    EXPECT_EQ(v[2].reason, ReportControlEvaluator::kNotComputedReason);
    EXPECT_TRUE(v[2].digits.endsWith(QStringLiteral("\t12")));
    // Without any bundles the result is empty: no headers, and no "not computed" lines for the
    // rules.
    EXPECT_TRUE(ReportControlEvaluator().evaluate({}, QString(), QString(), rules).isEmpty());
    // A table name that already carries its Т does not get a second prefix.
    EXPECT_EQ(ReportControlEvaluator::tekTableContext(QStringLiteral("12"), QStringLiteral("Т1000")),
              QStringLiteral("12Т1000"));
}

TEST(FormTableSummaryBreakdownBuilderTest, TablesAndTitles)
{
    FormTableLayoutForEntry l = layoutOf(2, 3, 7, 8);
    // Titles are set by row and column counted from 1, so row 4 is the first data row and column 3
    // the first data column. The byte order mark and the no-break space must not reach the dialog
    // title.
    l.setTitleText(4, 1, QStringLiteral("\uFEFFВсего\u00A0"));
    l.setTitleText(1, 3, QStringLiteral("Койки"));
    l.setTitleText(2, 3, QStringLiteral("всего"));
    // A column breakdown lists every data row of that column: stored column 4, rows 5 to 9, under
    // headers 1 to 5. The row breakdown below uses graph numbers instead, so its second header is
    // 1 + 2 + 1 = 4.
    const auto coords = FormTableSummaryBreakdownBuilder::coordsFor(0, 0, FormTableSummaryBreakdownKind::column, l);
    ASSERT_EQ(coords.size(), 5);
    EXPECT_EQ(coords[0], (SummaryBreakdownCoord{4, 5, QStringLiteral("1")}));
    EXPECT_EQ(coords[4], (SummaryBreakdownCoord{4, 9, QStringLiteral("5")}));
    EXPECT_EQ(FormTableSummaryBreakdownBuilder::coordsFor(0, 0, FormTableSummaryBreakdownKind::row, l)[1].header,
              QStringLiteral("4"));

    // The row title comes before the column title, and the two header levels of the column are
    // joined with a colon.
    EXPECT_EQ(FormTableSummaryBreakdownBuilder::summaryBreakdownDialogTitle(QStringLiteral("Ф11"), 0, 0,
                                                                            FormTableSummaryBreakdownKind::cell, l,
                                                                            QStringLiteral("(1000)")),
              QStringLiteral("Ф11 — (1000) — Всего — Койки: всего"));
    // Data column 4 has no header text, so its number stands in: 4 + 2 + 1 = 7.
    EXPECT_EQ(FormTableSummaryBreakdownBuilder::summaryBreakdownDialogTitle(QStringLiteral("Ф11"), 4, 1,
                                                                            FormTableSummaryBreakdownKind::column, l,
                                                                            QStringLiteral("(1000)")),
              QStringLiteral("Ф11 — (1000) — Графа 7"));
    // Empty form and table names leave no stray dashes. The fallback row number counts the three
    // header rows, 1 + 3 + 1 = 5, unlike the breakdown headers above, which start at the first
    // data row.
    EXPECT_EQ(FormTableSummaryBreakdownBuilder::summaryBreakdownDialogTitle(QString(), 0, 1,
                                                                            FormTableSummaryBreakdownKind::row, l,
                                                                            QString()),
              QStringLiteral("Строка 5"));

    // Halves round away from zero in an integer table: 2.5 gives 3 and -2.5 gives -3, where
    // rounding to even would give 2 and -2.
    const FormTableSummaryBreakdownTable integers = FormTableSummaryBreakdownBuilder::buildSummaryLpuBreakdown(
        0, 0, {{1, QStringLiteral("А")}, {2, QStringLiteral("Б")}}, FormTableSummaryBreakdownKind::cell, l,
        {{QStringLiteral("4_5"), 0}}, QStringLiteral("t"),
        {{1, {{QStringLiteral("4_5"), 2.5}}}, {2, {{QStringLiteral("4_5"), -2.5}}}});
    EXPECT_EQ(integers.dataRows, (QList<QStringList>{{QStringLiteral("А"), QStringLiteral("3")},
                                                     {QStringLiteral("Б"), QStringLiteral("-3")},
                                                     {QStringLiteral("Всего"), QStringLiteral("0")}}));
    l.floatType = true;
    EXPECT_EQ(FormTableSummaryBreakdownBuilder::buildSummaryLpuBreakdown(0, 0, {{1, QStringLiteral("А")}},
                                                                         FormTableSummaryBreakdownKind::cell, l, {},
                                                                         QString(), {{1, {{QStringLiteral("4_5"), 2}}}})
                  .dataRows[0][1],
              QStringLiteral("2.00"));
}

// Nodes are built from the leaves up, because a parent takes its children when it is created.
TEST(FormDataAdminNodeTest, FilterAndLeavesUnderSelection)
{
    const OrganisationTreeNode c{3, QStringLiteral("C"), 1, {}};
    const OrganisationTreeNode b{2, QStringLiteral("B"), 1, {c}};
    const OrganisationTreeNode a{1, QStringLiteral("A"), 0, {b}};
    // B is not in the set, so its child C moves up to A, the nearest kept ancestor.
    const QList<OrganisationTreeNode> ac = filterOrganisationTree({a}, {1, 3});
    ASSERT_EQ(ac.size(), 1);
    EXPECT_EQ(ac[0].children, (QList<OrganisationTreeNode>{c}));
    // B loses its parent and becomes a root; C is not in the set and disappears, which leaves B a
    // leaf.
    const QList<OrganisationTreeNode> onlyB = filterOrganisationTree({a}, {2});
    ASSERT_EQ(onlyB.size(), 1);
    EXPECT_TRUE(onlyB[0].isLeaf());
    EXPECT_TRUE(filterOrganisationTree({a}, {}).isEmpty());

    const OrganisationTreeNode d{4, QStringLiteral("D"), 1, {}};
    const OrganisationTreeNode territory{5, QStringLiteral("T"), 0, {c, d}};
    // Selecting the territory brings in all its leaves, and C, selected in its own right too, is
    // still listed once.
    EXPECT_EQ(organisationLeavesUnderSelection({territory}, {5, 3}), (QList<OrganisationTreeNode>{c, d}));
    EXPECT_EQ(organisationLeavesUnderSelection({territory}, {4}), (QList<OrganisationTreeNode>{d}));
}

TEST(LocalFormDataEntryRepositoryTest, ListsOfAnySizeBindOneParameterEach)
{
    // SQLite refuses more than 32,766 parameters in one statement: the
    // organisation and table lists travel as one JSON text each.
    QTemporaryDir dir;
    // The directory is declared before the year and the store, so it is destroyed after them and
    // its files outlive their users.
    FixtureYear year = FixtureYear::create(dir.filePath(QStringLiteral("2025")));
    LocalFormDataEntryRepository store(year.main(), year.userData());
    QList<qint64> ids;
    // These ids only add length: none of them may appear in the result.
    for (qint64 i = 0; i < 40000; ++i)
        ids.append(100000 + i);
    ids.append(year.ids().orgNorthHospital);
    ids.append(year.ids().orgSouthHospital);
    const QMap<qint64, CellValueMap> values =
        store.loadDataCellValuesForHospitals(ids, year.ids().tableF11_1000, year.year());
    // Organisations without values get no entry, not an empty one. QMap returns keys in ascending
    // order, so this also relies on the north hospital having the smaller id.
    EXPECT_EQ(values.keys(), (QList<qint64>{year.ids().orgNorthHospital, year.ids().orgSouthHospital}));
    // The same long list goes through the summing query, which adds the cell in column 4, row 4
    // over all the organisations given.
    EXPECT_EQ(store.loadSummedCellValues(ids, year.ids().tableF11_1000, year.year()).value(QStringLiteral("4_4")), 18);
}

