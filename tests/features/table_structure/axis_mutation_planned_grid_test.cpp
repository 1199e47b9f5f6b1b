#include "features/table_structure/domain/axis_mutation_planned_grid.h"

#include <gtest/gtest.h>

namespace {

// One header row, two side-title columns, 7 × 7; the draft inserts two data
// rows before grid row 5 (with a planned side title) and deletes column 5.
struct Fixture {
    FormTableLayoutForEntry stored;
    AxisMutationBatch draft;

    Fixture()
    {
        stored.fixedRows = 1;
        stored.fixedColumns = 2;
        stored.totalRows = 7;
        stored.totalColumns = 7;
        for (int r = 2; r <= 7; ++r) {
            stored.setTitleText(r, 1, QStringLiteral("Строка %1").arg(r - 1));
            stored.addTitleBlock(r, 1, r, 2);
        }
        stored.setTitleText(1, 6, QStringLiteral("Графа 6"));
        stored.addTitleBlock(1, 6, 1, 6);
        AxisMutationStructureOps insert;
        insert.schemaPivot = 5;
        insert.count = 2;
        insert.formulaPivot = 4;
        insert.sideTitles = {{{1, "Новая"}}, {}};
        insert.normalizeTitles();
        AxisMutationStructureOps remove;
        remove.axis = FormulaAxisKind::col;
        remove.operation = FormulaAxisMutationOp::remove;
        remove.schemaPivot = 5;
        remove.formulaPivot = 5;
        remove.normalizeTitles();
        draft.meta.status = AxisMutationBatchStatus::draft;
        draft.ops = {insert, remove};
    }
};

TEST(AxisMutationPlannedGrid, ShownCellsMapToStoredAddresses)
{
    Fixture f;
    const auto g = AxisMutationPlannedGrid::build(f.stored, f.draft);
    EXPECT_EQ(g.layout.totalRows, 9);
    EXPECT_EQ(g.layout.totalColumns, 7);
    // Shown rows 0..3 are stored rows 0..3, 4 and 5 are new, 6.. are stored 4..
    struct RowCase {
        int shown;
        std::optional<int> stored;
    } rows[] = {{3, 3}, {4, std::nullopt}, {5, std::nullopt}, {6, 4}, {8, 6}};
    for (const auto &c : rows)
        EXPECT_EQ(g.storedRow(c.shown), c.stored) << c.shown;
    EXPECT_FALSE(g.storedColumn(4).has_value()) << "the deleted column takes no value";
    EXPECT_EQ(g.storedColumn(5), 5);
    EXPECT_EQ(g.rowKind(4), AxisMutationPreviewSlotKind::inserted);
    EXPECT_EQ(g.columnKind(4), AxisMutationPreviewSlotKind::deleted);
    // Stored value of grid row 5, grid column 6 ("7_6") shows two rows lower.
    const auto shown = g.shownValues({{QStringLiteral("7_6"), 46.0}, {QStringLiteral("6_4"), 35.0}});
    EXPECT_EQ(shown.value(QStringLiteral("7_8")), 46.0);
    EXPECT_EQ(shown.value(QStringLiteral("6_4")), 35.0) << "values of a deleted column stay visible";
    // Titles follow their rows; the new row shows its planned side title.
    EXPECT_EQ(g.layout.titleAt(7, 1), QStringLiteral("Строка 4"));
    EXPECT_EQ(g.layout.titleAt(5, 1), QStringLiteral("Новая"));
    EXPECT_EQ(g.layout.titleAnchorKey(7, 2), QStringLiteral("7_1")) << "the merge moves with its row";
    EXPECT_EQ(g.layout.titleAt(1, 6), QStringLiteral("Графа 6"));
}

// Controls and violations name stored data cells; the planned grid shows
// them elsewhere, and new or deleted cells stand for none.
TEST(AxisMutationPlannedGrid, DataCellsBothWays)
{
    Fixture f;
    const auto g = AxisMutationPlannedGrid::build(f.stored, f.draft);
    struct Case {
        std::pair<int, int> shown;
        std::optional<std::pair<int, int>> stored;
    } cases[] = {
        {{0, 0}, std::pair{0, 0}},     // above the insert, left of the deletion
        {{2, 1}, std::pair{2, 1}},     // the last data row before the new ones
        {{3, 3}, std::nullopt},        // a new row
        {{5, 3}, std::pair{3, 3}},     // stored data row 3 shows two rows lower
        {{5, 2}, std::nullopt},        // the deleted column takes nothing
        {{7, 4}, std::pair{5, 4}},     // the last stored cell
        {{8, 0}, std::nullopt},        // beyond the planned grid
    };
    for (const Case &c : cases) {
        EXPECT_EQ(g.storedDataCell(c.shown.first, c.shown.second, f.stored), c.stored)
            << c.shown.first << "," << c.shown.second;
        if (c.stored) {
            EXPECT_EQ(g.shownDataCell(c.stored->first, c.stored->second, f.stored), c.shown);
        }
    }
    EXPECT_EQ(g.shownDataCell(3, 2, f.stored), (std::pair{5, 2})) << "a deleted column is still shown";
    EXPECT_FALSE(g.shownDataCell(6, 0, f.stored)) << "outside the stored table";

    // A header row the draft inserts moves every data cell one row down in
    // the grid but keeps its data row.
    AxisMutationBatch header;
    header.meta.status = AxisMutationBatchStatus::draft;
    AxisMutationStructureOps insert;
    insert.zone = AxisMutationZone::fixed;
    insert.schemaPivot = 1;
    insert.count = 1;
    insert.normalizeTitles();
    header.ops = {insert};
    const auto h = AxisMutationPlannedGrid::build(f.stored, header);
    ASSERT_EQ(h.layout.fixedRows, 2);
    EXPECT_EQ(h.storedDataCell(1, 1, f.stored), (std::pair{1, 1}));
    EXPECT_EQ(h.shownDataCell(4, 0, f.stored), (std::pair{4, 0}));
}

} // namespace
