#include "features/form_data_entry/data/calculated_condition_record.h"
#include "features/form_data_entry/data/form_data_admin_node.h"
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "features/form_data_entry/data/local_get_net_table_calculator.h"
#include "features/form_data_entry/domain/form_table_cell_coordinates.h"
#include "features/form_data_entry/domain/form_table_cell_highlight.h"
#include "features/form_data_entry/domain/form_table_summary_breakdown_builder.h"
#include "features/form_data_entry/domain/report_control_evaluator.h"
#include "core/utils/app_error.h"
#include "support/fixture_year.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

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

} // namespace

TEST(FormTableCellCoordinatesTest, GridDataAndStoredCells)
{
    const FormTableLayoutForEntry l = layoutOf(2, 3, 6, 8);
    EXPECT_EQ(dataGridIndicesForWorksheetCell({3, 2}, l), (DataCell{0, 0}));
    EXPECT_EQ(cellValueStorageKey(0, 0, l), QStringLiteral("4_5"));
    EXPECT_FALSE(dataGridIndicesForWorksheetCell({2, 5}, l));
    EXPECT_FALSE(dataGridIndicesForWorksheetCell({5, 1}, l));
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(dataGridIndicesForWorksheetCell(worksheetCellForDataGrid(r, c, l), l), (DataCell{c, r}));
    EXPECT_TRUE(storedCellInDataArea(4, 5, l));
    EXPECT_FALSE(storedCellInDataArea(3, 5, l)); // side-title column
    EXPECT_FALSE(storedCellInDataArea(4, 4, l)); // header row
    EXPECT_TRUE(storedCellInDataArea(7, 9, l));
    EXPECT_FALSE(storedCellInDataArea(8, 9, l));
    for (const char *bad : {"x_4", "_4", "3_", "3_4_5"})
        EXPECT_FALSE(parseCellValueKey(QString::fromLatin1(bad))) << bad;
}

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
    EXPECT_FALSE(FormTableCellHighlight::controlRgb(nullptr));
    const FormTableControlCellHighlight none{};
    EXPECT_FALSE(FormTableCellHighlight::controlRgb(&none));
    EXPECT_EQ(FormTableHighlightRgb({1, 2, 3}).toString(), QStringLiteral("rgb(1, 2, 3)"));
}

TEST(FormTableCellHighlightTest, FormulaMasksAndTheirColours)
{
    const struct {
        int mask, r, g, b;
    } colours[] = {{1, 255, 255, 231}, {2, 231, 255, 231}, {3, 239, 255, 223}, {4, 231, 231, 255},
                   {5, 239, 239, 239}, {6, 223, 239, 239}, {7, 231, 243, 231}};
    for (const auto &k : colours)
        EXPECT_EQ(FormTableCellHighlight::formulaRgb(k.mask), (FormTableHighlightRgb{k.r, k.g, k.b})) << k.mask;
    EXPECT_FALSE(FormTableCellHighlight::formulaRgb(0));
    EXPECT_FALSE(FormTableCellHighlight::formulaRgb(8));

    auto condition = [](qint64 row, qint64 column, const QString &formula = QStringLiteral("Ф1Т1СТР1ГР1")) {
        CalculatedConditionRecord c;
        c.rowIndex = row;
        c.columnIndex = column;
        c.formula = formula;
        return c;
    };
    const QMap<QString, int> masks = FormTableCellHighlight::formulaMasks(
        {condition(0, 0), condition(-1, 1), condition(1, -1), condition(-1, -1), condition(10, 0),
         condition(0, 1, QString())},
        2, 10);
    EXPECT_EQ(masks.value(QStringLiteral("0_c0")), 1);
    EXPECT_EQ(masks.value(QStringLiteral("1_c1")), 6);
    EXPECT_EQ(masks.value(QStringLiteral("1_c0")), 2);
    EXPECT_EQ(masks.value(QStringLiteral("9_c1")), 4);
    EXPECT_FALSE(masks.contains(QStringLiteral("10_c0")));
    EXPECT_EQ(masks.size(), 12);
}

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
    for (int i = 6; i <= 12; ++i)
        controls.append(control(i, FormTableHighlightControlKind::intraTable, QStringLiteral("СТР1ГР1"),
                                QStringLiteral("0"), QStringLiteral(">="), QString())); // side titles only
    int progressCalls = 0;
    int yields = 0;
    const FormTableControlHighlightIndex index = FormTableCellHighlight::controlIndexReporting(
        controls, QStringLiteral("12"), layout,
        [&](const FormTableHighlightBuildProgress &p) {
            ++progressCalls;
            EXPECT_EQ(p.total, 12);
        },
        QStringLiteral("(1000)"), [&] { ++yields; });
    EXPECT_EQ(progressCalls, 12);
    EXPECT_EQ(yields, 2);
    for (const char *k : {"0_c0", "0_c1", "0_c2", "1_c0", "1_c1", "1_c2"})
        ASSERT_TRUE(index[QString::fromLatin1(k)]) << k;
    EXPECT_EQ(index[QStringLiteral("0_c1")]->intraTableCount, 1);
    EXPECT_EQ(index[QStringLiteral("0_c0")]->intraTableCount, 2); // controls 1 and 2
    EXPECT_TRUE(index[QStringLiteral("4_c0")]->mustBeZero);
    EXPECT_FALSE(index[QStringLiteral("0_c1")]->mustBeZero);
    EXPECT_EQ(index.mustBeZeroKeys().size(), 5);
    // Ф123 does not name form Ф12; Ф12Т(1000) does, on data row 1, column 0.
    ASSERT_TRUE(index[QStringLiteral("1_c0")]);
    EXPECT_EQ(index[QStringLiteral("1_c0")]->interFormCount, 1);
    EXPECT_EQ(index[QStringLiteral("0_c0")]->interFormCount, 0);
    EXPECT_EQ(index[QStringLiteral("0_c0")]->interTableCount, 0);

    FormTableHighlightControl notZero = controls[1];
    notZero.relation = QStringLiteral(">=");
    EXPECT_FALSE(FormTableCellHighlight::isMustBeZeroControl(notZero));
    for (const char *zero : {"0", "0.0", "0,00", "-0"}) {
        FormTableHighlightControl z = controls[1];
        z.rightExpression = QString::fromLatin1(zero);
        EXPECT_TRUE(FormTableCellHighlight::isMustBeZeroControl(z)) << zero;
    }
    EXPECT_EQ(FormTableCellHighlight::tableParen(QStringLiteral("т(1000)")), QStringLiteral("(1000)"));
    EXPECT_EQ(FormTableHighlightBuildProgress({QString(), 3, 0}).fraction(), std::nullopt);
}

TEST(ReportControlEvaluatorTest, SectionsLinesAndNumbers)
{
    OrderedTableFormulaBundles bundles;
    TableFormulaBundle t1000{{1, 5, 6, false}, {}};
    // Rows 1..3 of column 3 (stored column 4, rows 3..5) and column 4.
    t1000.values = {{QStringLiteral("4_3"), 10}, {QStringLiteral("4_4"), 6}, {QStringLiteral("4_5"), 4},
                    {QStringLiteral("5_3"), 5},  {QStringLiteral("5_4"), 1}, {QStringLiteral("5_5"), 1}};
    bundles.insert(QStringLiteral("12|1000"), t1000);
    bundles.insert(QStringLiteral("12|2000"), TableFormulaBundle{{1, 3, 3, true}, {{QStringLiteral("3_3"), 7.25}}});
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
    const QList<FormTableControlViolation> v =
        ReportControlEvaluator().evaluate(bundles, QStringLiteral(" 12 "), QStringLiteral("1000"), rules);
    QStringList shape;
    for (const FormTableControlViolation &x : v)
        shape << (x.isSectionHeader ? QStringLiteral("# ") + x.comment
                                    : QString::number(x.controlId) + QLatin1Char(' ') + x.cycleLabel + QLatin1Char(' ')
                                          + x.digitsRaw() + (x.notComputed ? QStringLiteral(" !") : QString()));
    EXPECT_EQ(shape, (QStringList{QStringLiteral("# 12 - межтабличный контроль"),
                                  QStringLiteral("1 12 10<7"), QStringLiteral("2 12 12Т[1000]СТР[1]ГР[3]>=12Т[9999]СТР[1]ГР[3] !"),
                                  QStringLiteral("# 12т1000"), QStringLiteral("4 ГР412т1000 5=2"),
                                  QStringLiteral("# 12 - межтабличный контроль"), QStringLiteral("5 12 10??10"),
                                  QStringLiteral("# Межформенный контроль"), QStringLiteral("6  10<>10")}))
        << shape.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(v[2].reason, ReportControlEvaluator::kNotComputedReason);
    EXPECT_TRUE(v[2].digits.endsWith(QStringLiteral("\t12")));
    EXPECT_TRUE(ReportControlEvaluator().evaluate({}, QString(), QString(), rules).isEmpty());
    EXPECT_EQ(ReportControlEvaluator::tekTableContext(QStringLiteral("12"), QStringLiteral("Т1000")),
              QStringLiteral("12Т1000"));
}

TEST(FormTableSummaryBreakdownBuilderTest, TablesAndTitles)
{
    FormTableLayoutForEntry l = layoutOf(2, 3, 7, 8);
    l.setTitleText(4, 1, QStringLiteral("\uFEFFВсего\u00A0"));
    l.setTitleText(1, 3, QStringLiteral("Койки"));
    l.setTitleText(2, 3, QStringLiteral("всего"));
    const auto coords = FormTableSummaryBreakdownBuilder::coordsFor(0, 0, FormTableSummaryBreakdownKind::column, l);
    ASSERT_EQ(coords.size(), 5);
    EXPECT_EQ(coords[0], (SummaryBreakdownCoord{4, 5, QStringLiteral("1")}));
    EXPECT_EQ(coords[4], (SummaryBreakdownCoord{4, 9, QStringLiteral("5")}));
    EXPECT_EQ(FormTableSummaryBreakdownBuilder::coordsFor(0, 0, FormTableSummaryBreakdownKind::row, l)[1].header,
              QStringLiteral("4"));

    EXPECT_EQ(FormTableSummaryBreakdownBuilder::summaryBreakdownDialogTitle(QStringLiteral("Ф11"), 0, 0,
                                                                            FormTableSummaryBreakdownKind::cell, l,
                                                                            QStringLiteral("(1000)")),
              QStringLiteral("Ф11 — (1000) — Всего — Койки: всего"));
    EXPECT_EQ(FormTableSummaryBreakdownBuilder::summaryBreakdownDialogTitle(QStringLiteral("Ф11"), 4, 1,
                                                                            FormTableSummaryBreakdownKind::column, l,
                                                                            QStringLiteral("(1000)")),
              QStringLiteral("Ф11 — (1000) — Графа 7"));
    EXPECT_EQ(FormTableSummaryBreakdownBuilder::summaryBreakdownDialogTitle(QString(), 0, 1,
                                                                            FormTableSummaryBreakdownKind::row, l,
                                                                            QString()),
              QStringLiteral("Строка 5"));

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

TEST(FormDataAdminNodeTest, FilterAndLeavesUnderSelection)
{
    const FormDataAdminNode c{3, QStringLiteral("C"), 1, {}};
    const FormDataAdminNode b{2, QStringLiteral("B"), 1, {c}};
    const FormDataAdminNode a{1, QStringLiteral("A"), 0, {b}};
    const QList<FormDataAdminNode> ac = filterFormDataAdminTreeByAllowedIds({a}, {1, 3});
    ASSERT_EQ(ac.size(), 1);
    EXPECT_EQ(ac[0].children, (QList<FormDataAdminNode>{c}));
    const QList<FormDataAdminNode> onlyB = filterFormDataAdminTreeByAllowedIds({a}, {2});
    ASSERT_EQ(onlyB.size(), 1);
    EXPECT_TRUE(onlyB[0].isLeaf());
    EXPECT_TRUE(filterFormDataAdminTreeByAllowedIds({a}, {}).isEmpty());

    const FormDataAdminNode d{4, QStringLiteral("D"), 1, {}};
    const FormDataAdminNode territory{5, QStringLiteral("T"), 0, {c, d}};
    EXPECT_EQ(formDataAdminLeavesUnderSelection({territory}, {5, 3}), (QList<FormDataAdminNode>{c, d}));
    EXPECT_EQ(formDataAdminLeavesUnderSelection({territory}, {4}), (QList<FormDataAdminNode>{d}));
}

TEST(CalculatedConditionRecordTest, TypesTexts)
{
    CalculatedConditionRecord r;
    for (const char *all : {"*", " * ", "*,"}) {
        r.types = QString::fromLatin1(all);
        EXPECT_TRUE(r.typesAll()) << all;
    }
    for (const char *notAll : {"", "[1]"}) {
        r.types = QString::fromLatin1(notAll);
        EXPECT_FALSE(r.typesAll()) << notAll;
    }
    for (const char *text : {"[3,7]", "3,7", "3, 7,", "3 ,x, 7"}) {
        r.types = QString::fromLatin1(text);
        EXPECT_EQ(r.parseTypeIds(), (QList<qint64>{3, 7})) << text;
    }
    for (const char *none : {"*", "", "[]"}) {
        r.types = QString::fromLatin1(none);
        EXPECT_TRUE(r.parseTypeIds().isEmpty()) << none;
    }
    r.types = QStringLiteral("[3,4,\"x\"]");
    EXPECT_EQ(r.parseTypeIds(), (QList<qint64>{4}));
    EXPECT_EQ(CalculatedConditionRecord::encodeTypeIds({7, 3, 5}), QStringLiteral("[3,5,7]"));
    EXPECT_EQ(calculatedAggregationTypeFromDb(QStringLiteral("cnt")), CalculatedAggregationType::cnt);
    EXPECT_EQ(calculatedAggregationTypeFromDb(QStringLiteral("avg")), CalculatedAggregationType::sum);
}

TEST(GetNetTableCalculatorTest, ComposesTheNetFormula)
{
    EXPECT_EQ(GetNetTableCalculator::composeNetFormula(5, QStringLiteral("*"), QString(), true), QStringLiteral("5"));
    EXPECT_EQ(GetNetTableCalculator::composeNetFormula(5, QStringLiteral("Ф1Т1СТР*ГР3"), QStringLiteral("2"), true),
              QStringLiteral("Ф1Т1СТР2ГР3"));
    EXPECT_EQ(GetNetTableCalculator::composeNetFormula(2, QStringLiteral("Ф1Т[1]ГР[4]"), QString(), true),
              QStringLiteral("Ф1Т[1]СТР[2]ГР[4]"));
    EXPECT_EQ(GetNetTableCalculator::composeNetFormula(3, QStringLiteral("Ф1Т[1]СТР[2]"), QString(), false),
              QStringLiteral("Ф1Т[1]СТР[2]ГР[3]"));
    EXPECT_EQ(GetNetTableCalculator::composeNetFormula(3, QStringLiteral("Ф1Т[1]СТР[2]"), QStringLiteral("Ф2Т2"), true),
              QStringLiteral("Ф1Т[1]СТР[2]"));
    EXPECT_TRUE(GetNetTableCalculator::looksLikeIndexList(QStringLiteral("СТР[1..3,5]")));
    EXPECT_FALSE(GetNetTableCalculator::looksLikeIndexList(QStringLiteral("СТР[]")));
    EXPECT_FALSE(GetNetTableCalculator::looksLikeIndexList(QStringLiteral("Ф1")));
}

// The condition language over the fixture's organisations: ЦРБ Северная has
// 10 in row 1 of column 3 of Ф11 (1000), Больница Южная 8, the clinic none.
class CalculatorConditionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        year.emplace(FixtureYear::create(dir.filePath(QStringLiteral("2025"))));
        const qint64 form = year->addForm(QStringLiteral("Ф98"), QStringLiteral("Расчёт"), 3, true);
        table = year->addTable(form, QStringLiteral("(1000)"), QStringLiteral("Т"), 1, 1, 3, 3);
        const auto &ids = year->ids();
        participants = {{ids.orgNorthHospital, ids.typeHospitals, false},
                        {ids.orgNorthClinic, ids.typeClinics, true},
                        {ids.orgSouthHospital, ids.typeChildHospitals, true}};
    }

    // The cell (0, 0) counts the organisations its condition selects.
    double count(const QString &conditionText, const QString &types = QStringLiteral("*"), bool country = false)
    {
        year->main().execute("DELETE FROM calculation_conditions WHERE table_id = ?", {table});
        year->main().execute("INSERT INTO calculation_conditions (table_id, row_index, column_index, calc_type, "
                             "condition_text, types, country) VALUES (?, 0, 0, 'cnt', ?, ?, ?)",
                             {table, conditionText, types, country ? 1 : 0});
        GetNetTableCalculator calculator(year->main(), year->userData());
        return calculator.calculateTable({}, false, table, participants, 2025).value(QStringLiteral("3_3"), 0);
    }

    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    qint64 table = 0;
    QList<NetHospital> participants;
};

TEST_F(CalculatorConditionsTest, ComparisonsThroughTheFixedOperatorTable)
{
    const struct {
        const char *condition;
        double selected;
    } cases[] = {
        {"", 3},
        {"Ф11Т(1000)СТР1ГР3>0", 2},
        {"Ф11Т[1000]СТР1ГР3>9", 1},
        {"Ф11Т[1000]СТР1ГР3>=8", 2},
        {"Ф11Т1000СТР1ГР3>=8", 0},             // a bare table number is no table token
        {"Ф11Т(1000)СТР1ГР3==10", 1},
        {"Ф11Т(1000)СТР1ГР3<>10", 1},
        {"Ф11Т(1000)СТР1ГР3<=8", 1},
        {"Ф11Т(1000)СТР1ГР3=0", 1},            // no stored value: the clinic
        {"9<Ф11Т(1000)СТР1ГР3", 1},             // prefix: 9 < value
        {"abc<Ф11Т(1000)СТР1ГР3", 2},           // a prefix of letters is ignored
        {"Ф11Т(1000)СТР1ГР3>x", 0},             // a bad suffix selects nobody
        {"Ф11Т(1000)СТР1ГР3=<5", 0},            // an operator outside the table selects nobody
        {"Ф11Т(1000)СТР1ГР3><5", 0},
        {"5=>Ф11Т(1000)СТР1ГР3", 0},
        {"Ф11Т(1000)СТР1ГР3>0;DROP", 0},
        {"Ф11Т(1000)СТР1ГР3>9 OR Ф11Т(1000)СТР1ГР3<9", 2},
        {"Ф11Т(1000)СТР1ГР3>0 AND Ф11Т(1000)СТР2ГР3=0", 0},
        {"(Ф11Т(1000)СТР1ГР3>9 OR Ф11Т(1000)СТР2ГР3>7) AND Ф11Т(1000)СТР1ГР4>4", 1},
        {"Ф11Т(1000)СТР1ГР3>0 AND  AND Ф11Т(1000)СТР1ГР3<9", 1}, // an empty piece is neutral
        {"Ф77Т(1000)СТР1ГР3>0", 0},             // no such form
        {"Ф11Т(1000)СТР1ГР3>0 and Ф11Т(1000)СТР1ГР3<9", 1},     // keywords in any case
    };
    for (const auto &c : cases)
        EXPECT_EQ(count(QString::fromUtf8(c.condition)), c.selected) << c.condition;
    EXPECT_THROW(count(QStringLiteral("Ф11Т(1000)СТР1ГР3>1,2,3")), AppError);
    EXPECT_THROW(count(QStringLiteral("Ф11Т(1000)СТР1ГР3>1..2")), AppError);
}

TEST_F(CalculatorConditionsTest, TypesAndCountryFlags)
{
    const QString hospitals = QString::number(year->ids().typeHospitals);
    EXPECT_EQ(count(QString(), QStringLiteral("[") + hospitals + QStringLiteral("]")), 2); // descendants included
    EXPECT_EQ(count(QString(), QStringLiteral("[]")), 0);
    EXPECT_EQ(count(QString(), QString()), 0);
    EXPECT_EQ(count(QString(), QStringLiteral("*"), true), 2);
    EXPECT_EQ(count(QStringLiteral("Ф11Т(1000)СТР1ГР3>0"), QStringLiteral("*"), true), 1);
}

TEST_F(CalculatorConditionsTest, SumsWithCoefficientAverageAndRounding)
{
    auto value = [&](qint64 koeff, bool average, bool round, const QString &formula) {
        year->main().execute("DELETE FROM calculation_conditions WHERE table_id = ?", {table});
        year->main().execute("INSERT INTO calculation_conditions (table_id, row_index, column_index, calc_type, "
                             "formula, koeff, average) VALUES (?, 4, 0, 'sum', ?, ?, ?)",
                             {table, formula, koeff, average ? 1 : 0});
        GetNetTableCalculator calculator(year->main(), year->userData());
        return calculator.calculateTable({}, round, table, participants, 2025).value(QStringLiteral("3_7"), 0);
    };
    const QString sum = QStringLiteral("Ф11Т(1000)СТР1ГР3+Ф11Т(1000)СТР2ГР3"); // 10+8 + 6+8 = 32
    EXPECT_EQ(value(1, false, false, sum), 32);
    EXPECT_EQ(value(0, false, false, sum), 32);
    EXPECT_EQ(value(3, false, true, sum), 11);
    EXPECT_EQ(value(1, true, false, sum), 32.0 / 3);
    EXPECT_EQ(value(1, false, false, QStringLiteral("Ф11Т(1000)СТР1ГР3-Ф11Т(1000)СТР2ГР3")), 4);
    EXPECT_EQ(value(1000, false, true, QStringLiteral("*")), 5); // the row's own number, unrounded, undivided
    EXPECT_EQ(value(1, false, false, QStringLiteral("Ф11Т(1000)СТР1ГР3+7")), 18); // a number among references is 0
}

TEST(LocalFormDataEntryRepositoryTest, ListsOfAnySizeBindOneParameterEach)
{
    // SQLite refuses more than 32,766 parameters in one statement: the
    // organisation and table lists travel as one JSON text each.
    QTemporaryDir dir;
    FixtureYear year = FixtureYear::create(dir.filePath(QStringLiteral("2025")));
    LocalFormDataEntryRepository store(year.main(), year.userData());
    QList<qint64> ids;
    for (qint64 i = 0; i < 40000; ++i)
        ids.append(100000 + i);
    ids.append(year.ids().orgNorthHospital);
    ids.append(year.ids().orgSouthHospital);
    const QMap<qint64, CellValueMap> values =
        store.loadDataCellValuesForHospitals(ids, year.ids().tableF11_1000, year.year());
    EXPECT_EQ(values.keys(), (QList<qint64>{year.ids().orgNorthHospital, year.ids().orgSouthHospital}));
    EXPECT_EQ(store.loadSummedCellValues(ids, year.ids().tableF11_1000, year.year()).value(QStringLiteral("4_4")), 18);
}

TEST_F(CalculatorConditionsTest, RowByColumnPairsSumOverOneGroupedRead)
{
    const qint64 form = year->addForm(QStringLiteral("Ф97"), QStringLiteral("Расчёт"), 4, true);
    const qint64 t = year->addTable(form, QStringLiteral("(1000)"), QStringLiteral("Т"), 1, 1, 3, 5);
    for (int r = 0; r < 4; ++r)
        year->addCalculationCondition(t, r, -1, QStringLiteral("sum"), QString());
    year->addCalculationCondition(t, -1, 0, QStringLiteral("sum"), QStringLiteral("Ф11Т(1000)ГР[3]+Ф11Т(1000)ГР[4]"));
    year->addCalculationCondition(t, -1, 1, QStringLiteral("sum"), QStringLiteral("Ф11Т(1000)ГР[3..4]-Ф11Т(1000)ГР[4]"));
    GetNetTableCalculator calculator(year->main(), year->userData());
    const CellValueMap values = calculator.calculateTable({}, false, t, participants, 2025);
    // The leading row goes into the template's first reference only, so the
    // second reference of each template names no row and sums to 0.
    EXPECT_EQ(values, (CellValueMap{{QStringLiteral("3_3"), 18}, {QStringLiteral("3_4"), 14}, {QStringLiteral("3_5"), 4},
                                    {QStringLiteral("4_3"), 26}, {QStringLiteral("4_4"), 17}, {QStringLiteral("4_5"), 6}}));
    // Eight cells, sixteen sums, read by a few statements.
    EXPECT_LT(calculator.statementsRun(), 16);
}
