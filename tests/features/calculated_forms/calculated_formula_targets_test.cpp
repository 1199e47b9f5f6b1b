// The pure side of the condition dialog and the "Формулы" menu: order and
// labels by scan, the addresses of the three targets, the coefficient, the
// types field and the ticking of institution types.
#include "features/calculated_forms/domain/calculated_formula_targets.h"

#include <gtest/gtest.h>

using namespace calculated_formula;

namespace {

// Six rows less two header rows and five columns less one side column leave data rows 0..3 and
// data columns 0..3.
FormTableLayoutForEntry calculatedLayout(bool calculated = true)
{
    FormTableLayoutForEntry layout;
    layout.fixedRows = 2;
    layout.fixedColumns = 1;
    layout.totalRows = 6;
    layout.totalColumns = 5;
    layout.isCalculatedForm = calculated;
    return layout;
}

// Больницы (1) › Детские (3) › {ЦРБ (4), Роддома (5)}; Поликлиники (2).
QList<MedicalTypeNodeForEntry> typeTree()
{
    // This node is neither a root nor a leaf, so a tick on its parent has to pass through two
    // levels to reach types 4 and 5.
    MedicalTypeNodeForEntry child{3, QStringLiteral("Детские"),
                                  {{4, QStringLiteral("ЦРБ"), {}}, {5, QStringLiteral("Роддома"), {}}}};
    return {{1, QStringLiteral("Больницы"), {child}}, {2, QStringLiteral("Поликлиники"), {}}};
}

} // namespace

// Only scan 1 puts the column first; 0, 2 and no scan at all give the row first. The cell is last
// in each case.
TEST(CalculatedFormulaMenu, OrderAndLabelsFollowTheScan)
{
    struct Case {
        std::optional<int> scan;
        QStringList labels;
        QStringList ids;
    };
    const Case cases[] = {
        {1,
         {"Формула по столбцу F5", "Формула по строке F6", "Формула по ячейке F7"},
         {"formula_column", "formula_row", "formula_cell"}},
        {0,
         {"Формула по строке F5", "Формула по столбцу F6", "Формула по ячейке F7"},
         {"formula_row", "formula_column", "formula_cell"}},
        {2,
         {"Формула по строке F5", "Формула по столбцу F6", "Формула по ячейке F7"},
         {"formula_row", "formula_column", "formula_cell"}},
        {std::nullopt,
         {"Формула по строке F5", "Формула по столбцу F6", "Формула по ячейке F7"},
         {"formula_row", "formula_column", "formula_cell"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scan.value_or(-1));
        const QList<CalculatedFormulaTarget> order = menuOrder(c.scan);
        // A fatal check, since the loop below indexes three entries.
        ASSERT_EQ(order.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // The key in the label follows the position and not the target: the entry at 0 gets F5
            // and the one at 2 gets F7, so F5 means column or row depending on the scan. The id
            // stays with the target.
            EXPECT_EQ(menuItemLabel(order[i], i), c.labels[i]);
            EXPECT_EQ(menuItemId(order[i]), c.ids[i]);
        }
    }
}

// Grid positions count the header rows and side columns, while stored addresses do not: grid row 5
// less 2 is row 3, and grid column 3 less 1 is column 2. A row target stores -1 as its column and
// a column target -1 as its row. Grid cell (2, 1) is the first data cell, hence (0, 0).
TEST(CalculatedFormulaMenu, AddressesAndTitlesOfTheTargets)
{
    struct Case {
        CalculatedFormulaTarget target;
        int gridRow, gridColumn;
        std::optional<ConditionAddress> address;
        QString title;
    };
    const Case cases[] = {
        {CalculatedFormulaTarget::row, 5, 3, ConditionAddress{3, -1}, "Формула по строке (row=3)"},
        {CalculatedFormulaTarget::column, 5, 3, ConditionAddress{-1, 2}, "Формула по столбцу (column=2)"},
        {CalculatedFormulaTarget::cell, 2, 1, ConditionAddress{0, 0}, "Формула по ячейке (col=0, row=0)"},
        // Header rows and side-title columns have no condition.
        {CalculatedFormulaTarget::cell, 1, 3, std::nullopt, {}},
        {CalculatedFormulaTarget::row, 4, 0, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const auto a = addressFor(c.target, calculatedLayout(), c.gridRow, c.gridColumn);
        EXPECT_EQ(a, c.address);
        // The title is built from the address, so a refused position has none to compare.
        if (a) {
            EXPECT_EQ(dialogTitle(c.target, a->rowIndex, a->columnIndex), c.title);
        }
    }
    // Grid cell (3, 3) lies within the data, so the refusal comes only from the form not being a
    // calculated one.
    EXPECT_FALSE(addressFor(CalculatedFormulaTarget::cell, calculatedLayout(false), 3, 3));
}

TEST(CalculatedConditionForm, Coefficient)
{
    // Whole numbers above zero are taken, with spaces around them allowed. Empty text, zero,
    // negatives, fractions and words all become 1; "2.5" is neither rounded nor cut to 2.
    const std::pair<const char *, qint64> cases[] = {{" 12 ", 12}, {"1", 1}, {"", 1},  {"0", 1},  {"-5", 1},
                                                     {"-3", 1},    {"1.5", 1}, {"2.5", 1}, {"abc", 1}, {"7", 7}};
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(parseKoeff(QString::fromUtf8(text)), expected) << text;
}

TEST(CalculatedConditionForm, StoredTypesOpenAsTheyWereSaved)
{
    struct Case {
        QString types;
        bool all;
        QSet<qint64> chosen;
    };
    // The star means all types, even with spaces and a comma around it. Lists are read with or
    // without brackets, a trailing comma adds nothing, and a part that is no number is skipped, so
    // "4,x,5" gives 4 and 5.
    const Case cases[] = {{"*", true, {}},     {" * ,", true, {}},      {"[3,9]", false, {3, 9}},
                          {"3, 9,", false, {3, 9}}, {"4,x,5", false, {4, 5}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.types.toStdString());
        CalculatedConditionRecord r;
        r.types = c.types;
        r.calcType = CalculatedAggregationType::sum;
        r.koeff = 3;
        // A new form for each case, so no choice is left over from the one before.
        ConditionForm form;
        form.apply(r);
        EXPECT_EQ(form.allTypes, c.all);
        EXPECT_EQ(form.chosenTypeIds, c.chosen);
        EXPECT_EQ(form.koeffText, QStringLiteral("3"));
        EXPECT_EQ(form.calcType, CalculatedAggregationType::sum);
    }
}

TEST(CalculatedConditionForm, TickingChoosesLeavesOnly)
{
    const QList<MedicalTypeNodeForEntry> tree = typeTree();
    // Inner types 1 and 3 are not in the list, only the leaves beneath them; a type without
    // children, such as 2, stands for itself.
    EXPECT_EQ(leafIdsInSubtree(tree[0]), (QList<qint64>{4, 5}));
    EXPECT_EQ(leafIdsInSubtree(tree[1]), (QList<qint64>{2}));
    ASSERT_TRUE(findType(tree, 3));
    EXPECT_EQ(findType(tree, 3)->type, QStringLiteral("Детские"));
    EXPECT_FALSE(findType(tree, 99));

    ConditionForm form;
    form.setTypeTicked(tree[0], true); // all types on: no effect
    EXPECT_TRUE(form.chosenTypeIds.isEmpty());
    form.setAllTypes(false);
    form.setTypeTicked(tree[0], true);
    form.setTypeTicked(tree[1], true);
    EXPECT_EQ(form.chosenTypeIds, (QSet<qint64>{2, 4, 5}));
    // Clearing an inner type takes away its leaves 4 and 5 and leaves 2, which was ticked through
    // another branch.
    form.setTypeTicked(*findType(tree, 3), false);
    EXPECT_EQ(form.chosenTypeIds, (QSet<qint64>{2}));
    form.setTypeTicked(tree[0], true);
    const auto record = form.toRecord(7, 1, -1);
    ASSERT_TRUE(std::holds_alternative<CalculatedConditionRecord>(record));
    // The ids are written in ascending order. The set they come from has no fixed order, so the
    // text could otherwise differ between runs.
    EXPECT_EQ(std::get<CalculatedConditionRecord>(record).types, QStringLiteral("[2,4,5]"));
    // Switching to all types drops the individual choices, and switching back does not restore
    // them.
    form.setAllTypes(true);
    EXPECT_TRUE(form.chosenTypeIds.isEmpty());
    form.setAllTypes(false);
    EXPECT_TRUE(form.chosenTypeIds.isEmpty());
}

TEST(CalculatedConditionForm, RecordOfTheFields)
{
    ConditionForm form;
    form.setAllTypes(false);
    // With all types off and none chosen there is no record to save, so the variant holds the
    // message for the user instead.
    const auto refused = form.toRecord(7, 0, 0);
    ASSERT_TRUE(std::holds_alternative<QString>(refused));
    EXPECT_EQ(std::get<QString>(refused), QStringLiteral("Выберите типы учреждений или «Все типы»"));

    form.setAllTypes(true);
    form.calcType = CalculatedAggregationType::cnt;
    form.formula = QStringLiteral(" Ф11Т[1000]СТР1ГР3 "); // kept with "Счётчик" and untrimmed
    form.conditionText = QStringLiteral("ТИП=1\n");
    form.koeffText = QStringLiteral(" 12 ");
    form.country = true;
    // The arguments are table, row and column, so this addresses the whole of column 2.
    const auto saved = form.toRecord(7, -1, 2);
    ASSERT_TRUE(std::holds_alternative<CalculatedConditionRecord>(saved));
    const CalculatedConditionRecord r = std::get<CalculatedConditionRecord>(saved);
    EXPECT_EQ(r.tableId, 7);
    EXPECT_EQ(r.rowIndex, -1);
    EXPECT_EQ(r.columnIndex, 2);
    EXPECT_EQ(r.calcType, CalculatedAggregationType::cnt);
    EXPECT_EQ(r.formula, QStringLiteral(" Ф11Т[1000]СТР1ГР3 "));
    EXPECT_EQ(r.conditionText, QStringLiteral("ТИП=1\n"));
    // The coefficient is parsed from its padded text, unlike the formula and the condition, which
    // keep their spaces and line break.
    EXPECT_EQ(r.koeff, 12);
    EXPECT_TRUE(r.country);
    EXPECT_FALSE(r.average);
    EXPECT_EQ(r.types, QStringLiteral("*"));
}

// The cells each condition computes, as the fill screen tints them.
TEST(CalculatedFormulaTargetsTest, FormulaMasksOfTheConditions)
{
    auto condition = [](qint64 row, qint64 column, const QString &formula = QStringLiteral("Ф1Т1СТР1ГР1")) {
        CalculatedConditionRecord c;
        c.rowIndex = row;
        c.columnIndex = column;
        c.formula = formula;
        return c;
    };
    const QMap<QString, int> masks = formulaMasks(
        {condition(0, 0), condition(-1, 1), condition(1, -1), condition(-1, -1), condition(10, 0),
         condition(0, 1, QString())},
        2, 10);
    // The key is the row, then "_c" and the column. The values are bits: 1 for a cell condition, 2
    // for a row, 4 for a column. Cell (1, 1) lies under both the row and the column condition, so
    // it has 2 + 4 = 6.
    EXPECT_EQ(masks.value(QStringLiteral("0_c0")), 1);
    EXPECT_EQ(masks.value(QStringLiteral("1_c1")), 6);
    EXPECT_EQ(masks.value(QStringLiteral("1_c0")), 2);
    EXPECT_EQ(masks.value(QStringLiteral("9_c1")), 4);
    EXPECT_FALSE(masks.contains(QStringLiteral("10_c0")));
    // Column 1 covers ten rows and row 1 covers two cells, one of them shared, which makes 11;
    // cell (0, 0) is the twelfth. The condition with no row and no column and the one at row 10
    // add no key.
    EXPECT_EQ(masks.size(), 12);
}
