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
            stored.titleTextByRowCol.insert(FormTableLayoutForEntry::titleKey(r, 1), QStringLiteral("Строка %1").arg(r - 1));
            stored.addTitleBlock(r, 1, r, 2);
        }
        stored.titleTextByRowCol.insert(FormTableLayoutForEntry::titleKey(1, 6), QStringLiteral("Графа 6"));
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

} // namespace
