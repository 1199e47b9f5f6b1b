// Scrolling the table's grid to a control violation: the row comes to rest
// 56 px below the frozen rows even when it is already in view, a row too
// tall for that shows its bottom at the bottom edge, and the column moves
// only as far as it must.
#include "features/form_data_entry/presentation/form_table_worksheet_scroll.h"
#include "support/signal_wait.h"
#include "worksheet/core/data/sparse_worksheet_data.h"
#include "worksheet_view/interaction/edit_controller.h"
#include "worksheet_view/interaction/undo_manager.h"
#include "worksheet_view/view/worksheet.h"
#include "worksheet_view/view/worksheet_controller.h"
#include "worksheet_view/view/worksheet_theme.h"

#include <gtest/gtest.h>
#include <memory>

using namespace worksheet;

namespace {

TEST(FormTableWorksheetScrollTest, RowRestsBelowTheFrozenRowsAndColumnScrollsOnlyAsFarAsNeeded)
{
    // 24 px rows and 100 px columns under the table's own look (no lettered
    // or numbered headers), 2 frozen rows and 1 frozen column, a 400 × 300
    // view: 252 px of rows and 300 px of columns scroll.
    struct Case {
        const char *what;
        CellCoordinate cell;
        QPointF start;
        QPointF expected;
        double zoom = 1.0;
        QHash<int, double> rowHeights = {};
    };
    const QList<Case> cases = {
        // A plain "make visible" would stop at 2124, the row at the bottom.
        {"a row far down", {100, 2}, {0, 0}, {0, 2296}},
        {"a row already in view", {100, 2}, {0, 2200}, {0, 2296}},
        {"a row near the top stops at 0", {3, 2}, {0, 500}, {0, 0}},
        {"a frozen row scrolls nothing", {1, 2}, {0, 500}, {0, 500}},
        // 240 px do not fit below the 56 px: its bottom meets the bottom edge.
        {"a row taller than the room below the inset", {100, 2}, {0, 0}, {0, 2340}, 1.0, {{100, 240}}},
        // Cells of a frozen row: only the column can move.
        {"a column right of the view", {1, 5}, {0, 0}, {200, 0}},
        {"a column left of the view", {1, 1}, {200, 0}, {0, 0}},
        {"a column in view stays", {1, 2}, {0, 0}, {0, 0}},
        {"a frozen column scrolls nothing", {1, 0}, {200, 0}, {200, 0}},
        // The inset is of the screen, not of the zoomed grid.
        {"zoomed twice", {100, 1}, {0, 0}, {0, 4800 - 96 - 56}, 2.0},
    };
    for (const Case &c : cases) {
        SparseWorksheetData data(200, 12);
        UndoManager undo;
        WorksheetController controller(&undo);
        EditController edit;
        WorksheetOptions options;
        options.rowCount = 200;
        options.columnCount = 12;
        options.freezeConfig = FreezeConfig{2, 1};
        options.customRowHeights = c.rowHeights;
        options.theme = WorksheetThemeData::dataEntry();
        auto view = std::make_unique<Worksheet>(&data, &controller, &edit, options);
        view->resize(400, 300);
        view->show();
        controller.setZoom(c.zoom);
        ASSERT_TRUE(waitFor([&] { return controller.verticalScrollController()->maxScrollExtent() > 0; })) << c.what;
        controller.horizontalScrollController()->jumpTo(c.start.x());
        controller.verticalScrollController()->jumpTo(c.start.y());
        ASSERT_EQ(QPointF(controller.scrollX(), controller.scrollY()), c.start) << c.what;

        scrollWorksheetCellWithTopInset(controller, c.cell, QSizeF(view->size()));
        EXPECT_TRUE(waitFor([&] {
            return !controller.horizontalScrollController()->isAnimating()
                   && !controller.verticalScrollController()->isAnimating();
        })) << c.what;
        EXPECT_DOUBLE_EQ(controller.scrollX(), c.expected.x()) << c.what;
        EXPECT_DOUBLE_EQ(controller.scrollY(), c.expected.y()) << c.what;
    }
}

} // namespace
