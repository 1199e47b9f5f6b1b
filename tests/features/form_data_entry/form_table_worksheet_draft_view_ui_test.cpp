// The grid builder over a structure draft: every planned line in its place,
// the draft tints over data and title cells, planned titles, no merges.
#include "features/form_data_entry/presentation/form_table_worksheet_data_builder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace worksheet;
using Builder = FormTableWorksheetDataBuilder;

namespace {

// 2 header rows, 1 side column, 4 data rows by 4 data columns:
//   row 1: «Наименование» over rows 1–2, «Графы» over columns 2–4, «Итого»
//   row 2: 1 2 3 4
//   rows 3–6: «Стр A» … «Стр D», the first of them bold.
FormTableLayoutForEntry storedLayout()
{
    // Rows and columns are counted from 1 here, while the cells checked in the test below count
    // from 0.
    FormTableLayoutForEntry l;
    l.fixedRows = 2;
    l.fixedColumns = 1;
    l.totalRows = 6;
    l.totalColumns = 5;
    l.floatType = true;
    l.setTitleText(1, 1, QStringLiteral("Наименование"));
    // The last two arguments are the block's last row and last column, not a span: (1, 2, 1, 4)
    // further down ends at column 4 and leaves column 5 to «Итого».
    l.addTitleBlock(1, 1, 2, 1);
    l.setTitleText(1, 2, QStringLiteral("Графы"));
    l.addTitleBlock(1, 2, 1, 4);
    l.setTitleText(1, 5, QStringLiteral("Итого"));
    for (int c = 2; c <= 5; ++c)
        l.setTitleText(2, c, QString::number(c - 1));
    const QStringList side{QStringLiteral("Стр A"), QStringLiteral("Стр B"), QStringLiteral("Стр C"), QStringLiteral("Стр D")};
    for (int r = 3; r <= 6; ++r)
        l.setTitleText(r, 1, side[r - 3]);
    FormTableTitleCellStyle bold;
    bold.fontBold = true;
    l.setTitleStyle(3, 1, bold);
    return l;
}

// base is the 1-based stored line the slot shows. A deleted line goes through here too, since it
// still needs its stored titles and values.
AxisMutationPreviewSlot kept(int base, AxisMutationPreviewSlotKind kind = AxisMutationPreviewSlotKind::kept)
{
    AxisMutationPreviewSlot slot;
    slot.kind = kind;
    slot.baseIndex = base;
    return slot;
}

// op indexes the preview's ops list and slotIndex picks the line within that operation, so the
// order of ops in draft() must match the numbers passed here.
AxisMutationPreviewSlot inserted(int op, int slotIndex)
{
    AxisMutationPreviewSlot slot;
    slot.kind = AxisMutationPreviewSlotKind::inserted;
    slot.opIndex = op;
    slot.slotIndex = slotIndex;
    return slot;
}

// A new row after «Стр A», «Стр C» (grid row 5, data row 3) deleted, a new
// column before column 3.
AxisMutationDraftPreview draft()
{
    AxisMutationDraftPreview p;
    const auto deleted = AxisMutationPreviewSlotKind::deleted;
    // A slot's position is the 0-based grid line. Stored row 4 is at index 4, pushed down by the
    // insertion at 3, and the deleted row 5 still takes index 5, so six stored rows give seven
    // slots.
    p.rowSlots = {kept(1), kept(2), kept(3), inserted(0, 0), kept(4), kept(5, deleted), kept(6)};
    p.colSlots = {kept(1), kept(2), inserted(1, 0), kept(3), kept(4), kept(5)};
    AxisMutationStructureOps row;
    row.sideTitles = {{{1, QStringLiteral("Новая строка")}}};
    row.topTitles = {{}};
    AxisMutationStructureOps column;
    column.axis = FormulaAxisKind::col;
    // The keys are header rows 1 and 2, one text for each. In the side titles above, key 1 is the
    // side column.
    column.topTitles = {{{1, QStringLiteral("Новая графа")}, {2, QStringLiteral("2а")}}};
    column.sideTitles = {{}};
    // inserted(0, 0) refers to row and inserted(1, 0) to column; swapping them would give the new
    // lines each other's titles.
    p.ops = {row, column};
    return p;
}

TEST(FormTableWorksheetDraftViewTest, PlannedLinesShowTheirTintsTitlesAndValues)
{
    const FormTableLayoutForEntry layout = storedLayout();
    const AxisMutationDraftPreview preview = draft();
    // Every data cell holds 10 × stored row + stored column.
    const auto stored = [](qint64 column, qint64 row) { return double(10 * (row - 1) + (column - 1)); };
    // The control tint is returned for whatever cell is asked about, so a cell with another
    // background shows that the draft tint or the title colour won.
    const Argb control = 0xFF123456;
    const auto tint = [control](int, int) -> std::optional<Argb> { return control; };
    // The 2 and 1 repeat the layout's fixedRows and fixedColumns. The builder asks for values with
    // indices one above the stored ones: stored row 3, column 2 arrives as row 4, column 3, and
    // the lambda turns that back into 32.
    const auto data = Builder::build(stored, tint, Builder::DraftGrid{preview, 2, 1}, layout);
    ASSERT_EQ(data->rowCount(), 7);
    ASSERT_EQ(data->columnCount(), 6);
    EXPECT_TRUE(data->mergedCells().regions().isEmpty()) << "nothing merged under a draft";

    const Argb title = Builder::kTitleBackground, in = Builder::kDraftInsertedTint, out = Builder::kDraftDeletedTint;
    // The cases below compare with the same constants, so these two literals are what would catch
    // a changed colour.
    EXPECT_EQ(in, Argb(0x664CAF50));
    EXPECT_EQ(out, Argb(0x66E57373));
    // A case with a number expects a numeric cell, one with text a title, and one with neither
    // expects no value at all, not an empty string.
    struct Case {
        const char *what;
        CellCoordinate cell;
        std::optional<double> number;
        QString text;
        std::optional<Argb> background;
    };
    // Coordinates are row, then column, in the draft grid. For {2, 3}, row slot 2 is stored row 3
    // and column slot 3 is stored column 3, hence 33. Where the deleted row crosses the new
    // column, the deleted tint wins.
    const QList<Case> cases = {
        {"a merged title's anchor keeps its text", {0, 1}, {}, QStringLiteral("Графы"), title},
        {"a cell its merge covered stays empty", {0, 3}, {}, QString(), title},
        {"the title over two rows is not merged", {1, 0}, {}, QString(), title},
        {"the new column's planned top title", {0, 2}, {}, QStringLiteral("Новая графа"), in},
        {"its second header row", {1, 2}, {}, QStringLiteral("2а"), in},
        {"the new column's data cells are empty", {2, 2}, {}, QString(), in},
        {"the new row's planned side title", {3, 0}, {}, QStringLiteral("Новая строка"), in},
        {"the new row's data cells are empty", {3, 1}, {}, QString(), in},
        {"a kept data cell keeps its value and its control tint", {2, 1}, 32.0, QString(), control},
        {"a kept cell right of the new column", {2, 3}, 33.0, QString(), control},
        {"the deleted row keeps its side title under the tint", {5, 0}, {}, QStringLiteral("Стр C"), out},
        {"the deleted row keeps its values, without the control tint", {5, 1}, 52.0, QString(), out},
        {"the deleted row where it meets the new column", {5, 2}, {}, QString(), out},
        {"a kept row below the deleted one", {6, 4}, 64.0, QString(), control},
    };
    for (const Case &c : cases) {
        const CellValue *value = data->valueAt(c.cell);
        if (c.number) {
            ASSERT_TRUE(value && value->isNumber()) << c.what;
            EXPECT_DOUBLE_EQ(value->numberValue(), *c.number) << c.what;
            ASSERT_TRUE(data->getFormat(c.cell)) << c.what;
            // Two decimals follow from floatType in the layout.
            EXPECT_EQ(data->getFormat(c.cell)->formatCode, QStringLiteral("0.00")) << c.what;
        } else if (!c.text.isEmpty()) {
            ASSERT_TRUE(value) << c.what;
            EXPECT_EQ(value->displayValue(), c.text) << c.what;
            ASSERT_TRUE(data->getRichText(c.cell)) << c.what;
        } else {
            EXPECT_FALSE(value) << c.what;
        }
        const auto style = data->getStyle(c.cell);
        ASSERT_TRUE(style) << c.what;
        EXPECT_EQ(style->backgroundColor, c.background) << c.what;
    }
    // The new row's title looks like the side column's first data row.
    const auto rich = data->getRichText(CellCoordinate(3, 0));
    ASSERT_TRUE(rich && !rich->isEmpty());
    ASSERT_TRUE(rich->first().style);
    EXPECT_EQ(rich->first().style->fontWeight, std::optional<int>(700));
}

} // namespace
