/*
 * Drives selection, zoom, undo, clipboard, hit testing and gestures, partly on bare controllers
 * and partly through a GridFixture whose view receives key, mouse and touch events. Cells are
 * zero-based (row, column) pairs, and ranges name their first and last row and column inclusively.
 * At zoom 1 and scroll 0, cell (r, c) starts at screen x 50 + 100c, y 24 + 24r, which is where the
 * literal event positions come from. Changes made through actions are checked in the store, in the
 * selection and on the undo stack.
 */
#include "grid_fixture.h"

#include "worksheet_view/interaction/rich_text_editing_controller.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace worksheet {
namespace {

using test::GridFixture;

// A cell with a value but no style, format or rich text, in the order of Cell's fields.
Cell valueCell(const CellValue &value) { return Cell{value, {}, {}, {}}; }

TEST(SelectionControllerTest, MovesLeaveMergedRegionsByTheirFarEdge)
{
    MergedCellRegistry merged;
    merged.merge(CellRange(1, 1, 2, 3));
    SelectionController selection;
    selection.setMergedCells(&merged);
    selection.selectCell(CellCoordinate(1, 1));
    // The region covers columns 1 to 3, so a step right starts from column 3 and lands on 4.
    // Starting from the anchor's own column would end at 2, inside the region again.
    selection.moveFocus(0, 1, false, 10, 10);
    EXPECT_EQ(selection.focus(), CellCoordinate(1, 4));
    selection.selectCell(CellCoordinate(2, 2));
    EXPECT_EQ(selection.anchor(), CellCoordinate(1, 1)) << "a cell inside a region resolves to its anchor";
    // Rows 1 and 2 are merged, so one step down leaves from row 2 and reaches row 3 in the
    // anchor's column.
    selection.moveFocus(1, 0, false, 10, 10);
    EXPECT_EQ(selection.focus(), CellCoordinate(3, 1));
    selection.selectCell(CellCoordinate(0, 2));
    selection.moveFocus(1, 0, false, 10, 10);
    EXPECT_EQ(selection.focus(), CellCoordinate(1, 1)) << "a step into a region lands on its anchor";
    // The spy starts here, so it counts the following selectCell and the blocked step, and none of
    // the moves above.
    QSignalSpy spy(&selection, &SelectionController::changed);
    selection.selectCell(CellCoordinate(0, 0));
    selection.moveFocus(-1, 0, false, 10, 10);
    EXPECT_EQ(selection.focus(), CellCoordinate(0, 0));
    EXPECT_EQ(spy.count(), 2) << "a step at the edge still notifies";
}

TEST(SelectionControllerTest, SelectedRangeWidensOverChainedRegions)
{
    MergedCellRegistry merged;
    merged.merge(CellRange(0, 2, 1, 3));
    merged.merge(CellRange(1, 0, 2, 1));
    SelectionController selection;
    selection.setMergedCells(&merged);
    // The range touches the first region and grows to rows 0–1, columns 0–3. That larger range now
    // touches the second region and grows to row 2. Widening therefore has to repeat until no
    // region adds anything.
    selection.selectRange(CellRange(0, 0, 0, 2));
    EXPECT_EQ(selection.selectedRange(), CellRange(0, 0, 2, 3));
    selection.selectRange(CellRange(5, 5, 2, 3));
    EXPECT_EQ(selection.selectedRange(), CellRange(2, 3, 5, 5)) << "anchor (5, 5), focus (2, 3), no region touched";
    QSignalSpy spy(&selection, &SelectionController::changed);
    selection.clear();
    selection.clear();
    EXPECT_EQ(spy.count(), 1) << "clearing an empty selection notifies nobody";
    // With no selection there is no anchor to extend from, so the call must not create one.
    selection.extendSelection(CellCoordinate(1, 1));
    EXPECT_FALSE(selection.hasSelection());
}

TEST(ZoomControllerTest, StepsAndBounds)
{
    ZoomController zoom;
    QSignalSpy spy(&zoom, &ZoomController::changed);
    // A full step from 3.9 would pass the upper bound, so it stops at 4.0.
    zoom.setValue(3.9);
    zoom.zoomIn();
    EXPECT_DOUBLE_EQ(zoom.value(), 4.0);
    // Already at the bound, this step changes nothing and sends no notice: the two counted are
    // setValue and the first zoomIn.
    zoom.zoomIn();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(zoom.canZoomIn());
    zoom.setValue(0.3);
    zoom.zoomOut();
    EXPECT_DOUBLE_EQ(zoom.value(), 0.1);
    EXPECT_EQ(zoom.percentage(), 10);
    // Values outside 0.1 to 4.0 are clamped rather than refused.
    zoom.setValue(7);
    EXPECT_DOUBLE_EQ(zoom.value(), 4.0);
    zoom.setValue(0);
    EXPECT_DOUBLE_EQ(zoom.value(), 0.1);
}

TEST(WorksheetControllerTest, ScreenBoundsAndAViewlessController)
{
    // A controller with no view has to answer with neutral values: no bounds, nothing to undo,
    // zoom 1 and scroll 0.
    UndoManager undo;
    WorksheetController alone(&undo);
    EXPECT_FALSE(alone.getCellScreenBounds(CellCoordinate(0, 0)));
    EXPECT_FALSE(alone.undo());
    EXPECT_DOUBLE_EQ(alone.zoom(), 1.0);
    EXPECT_EQ(alone.scrollX(), 0);

    // Headers and cells scale with the zoom, while the scroll offset is in screen pixels. For x
    // that is 50 × 2 + 100 × 2 − 30 = 270, and for y 24 × 2 + 48 × 2 − 10 = 134.
    GridFixture f(100, 40);
    f.controller.setZoom(2.0);
    f.controller.horizontalScrollController()->jumpTo(30);
    f.controller.verticalScrollController()->jumpTo(10);
    // Cell (2, 1) spans layout (100, 48)–(200, 72).
    EXPECT_EQ(f.controller.getCellScreenBounds(CellCoordinate(2, 1)), QRectF(270, 134, 200, 48));
}

TEST(WorksheetControllerTest, ZoomKeepsTheAnchorCellSteady)
{
    GridFixture f(200, 60, WorksheetOptions(), QSize(800, 600));
    // The selected cell is the fixed point of the zoom. From scroll 0 its centre lies at x 50 +
    // 550 = 600. At zoom 2 it would move to 100 + 1100 = 1200, so the scroll has to take up 550 to
    // leave it at 650.
    f.controller.selectCell(CellCoordinate(10, 5));
    const std::optional<QRectF> before = f.controller.getCellScreenBounds(CellCoordinate(10, 5));
    f.controller.setZoom(2.0);
    const std::optional<QRectF> after = f.controller.getCellScreenBounds(CellCoordinate(10, 5));
    ASSERT_TRUE(before && after);
    // The centre moves only by the growth of the header bands.
    EXPECT_NEAR(after->center().x(), before->center().x() + 50, 1.0);
    EXPECT_NEAR(after->center().y(), before->center().y() + 24, 1.0);
}

TEST(WorksheetControllerTest, EnsureVisibleRespectsFrozenPanes)
{
    WorksheetOptions options;
    options.freezeConfig = FreezeConfig{2, 2};
    GridFixture f(200, 60, options, QSize(800, 600));
    // Scrolling into view may be animated, so offsets are read once both axes are idle. qWaitFor
    // keeps the event loop running and returns false on timeout, which the assertions turn into a
    // failure.
    auto settled = [&] {
        return QTest::qWaitFor([&] {
            return !f.controller.horizontalScrollController()->isAnimating() && !f.controller.verticalScrollController()->isAnimating();
        });
    };
    // Row 150 is far below the viewport, but column 1 is one of the two frozen columns and is
    // visible at any horizontal offset.
    f.controller.ensureCellVisible(CellCoordinate(150, 1), QSizeF(800, 600));
    ASSERT_TRUE(settled());
    EXPECT_GT(f.controller.scrollY(), 0);
    EXPECT_EQ(f.controller.scrollX(), 0) << "a frozen column never scrolls horizontally";
    // At offset 500 column 6 would sit at 600 − 500 = 100, hidden under the frozen band, so the
    // view has to scroll back.
    f.controller.horizontalScrollController()->jumpTo(500);
    f.controller.ensureCellVisible(CellCoordinate(150, 6), QSizeF(800, 600));
    ASSERT_TRUE(settled());
    // Column 6 starts at 600; its left edge meets the frozen band (200 wide).
    EXPECT_NEAR(f.controller.scrollX(), 400, 0.5);
}

TEST(UndoManagerTest, KeepsAHundredStepsAndANewStepEmptiesRedo)
{
    UndoManager undo;
    QSignalSpy spy(&undo, &UndoManager::changed);
    // One push more than the stack holds: the oldest entry, 0, is dropped, and 1 becomes the
    // first.
    for (int i = 0; i < 101; ++i)
        undo.push(UndoEntry{QString::number(i), CellRange()});
    EXPECT_EQ(undo.undoStack().size(), 100);
    EXPECT_EQ(undo.undoStack().first().description, QStringLiteral("1"));
    undo.undo();
    undo.undo();
    EXPECT_EQ(undo.redoStack().size(), 2);
    // A new step makes the undone ones unreachable, so the redo stack is emptied.
    undo.push(UndoEntry{QStringLiteral("new"), CellRange()});
    EXPECT_FALSE(undo.canRedo());
    undo.clear();
    // The count is taken after clear, so the check isolates the failed undo, which must not
    // notify.
    const int notices = int(spy.count());
    EXPECT_FALSE(undo.undo());
    EXPECT_EQ(spy.count(), notices);
    EXPECT_EQ(UndoEntry({QStringLiteral("Paste"), CellRange(0, 0, 1, 1)}).toString(),
              QStringLiteral("UndoEntry(Paste, ") + CellRange(0, 0, 1, 1).toString() + u')');
}

TEST(UndoTest, AHundredEditsUndoAndRedoThroughTheGrid)
{
    GridFixture f(120, 4);
    // Five edits more than the undo limit, each in its own row, so the surviving steps can be told
    // apart by cell.
    for (int i = 0; i < 105; ++i) {
        // The selection is set before the step is recorded because undo restores it: the last step
        // undone is the edit of row 5, which puts the focus on (5, 0).
        f.controller.selectCell(CellCoordinate(i, 0));
        // The write runs inside the callback, which lets recordUndo see the range before and after
        // it. A write made outside would not belong to the step.
        f.view->actionContext().recordUndo(QStringLiteral("Edit cell"), CellRange::single(CellCoordinate(i, 0)),
                                           [&] { f.data->setCellAt(CellCoordinate(i, 0), valueCell(CellValue::number(i))); });
    }
    int undone = 0;
    // undo returns false once the stack is empty, which ends the loop. The redo loop below relies
    // on the same result.
    while (f.controller.undo())
        ++undone;
    EXPECT_EQ(undone, 100);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(f.data->getCell(CellCoordinate(i, 0))) << "the five oldest steps are gone and stay done";
    for (int i = 5; i < 105; ++i)
        EXPECT_FALSE(f.data->getCell(CellCoordinate(i, 0)));
    EXPECT_EQ(f.controller.focusCell(), CellCoordinate(5, 0));
    int redone = 0;
    while (f.controller.redo())
        ++redone;
    EXPECT_EQ(redone, 100);
    EXPECT_EQ(f.data->getCell(CellCoordinate(104, 0)), CellValue::number(104));
}

TEST(UndoTest, UndoOfAMergeRestoresCellsRegionsAndSelection)
{
    GridFixture f(10, 10);
    f.data->setCellAt(CellCoordinate(0, 0), valueCell(CellValue::text(QStringLiteral("a"))));
    f.data->setCellAt(CellCoordinate(1, 1), valueCell(CellValue::text(QStringLiteral("b"))));
    f.controller.selection()->selectRange(CellRange(0, 0, 1, 1));
    ASSERT_TRUE(f.controller.invokeAction(MergeCellsIntent{}));
    EXPECT_TRUE(f.data->mergedCells().isMerged(CellCoordinate(1, 1)));
    // Moves the selection away first, so the range found after undo must come from the step and
    // cannot be left over from the merge.
    f.controller.selectCell(CellCoordinate(5, 5));
    ASSERT_TRUE(f.controller.undo());
    EXPECT_FALSE(f.data->mergedCells().isMerged(CellCoordinate(1, 1)));
    EXPECT_EQ(f.data->getCell(CellCoordinate(1, 1)), CellValue::text(QStringLiteral("b")));
    EXPECT_EQ(f.controller.selectedRange(), CellRange(0, 0, 1, 1));
    // A step over part of a larger region dissolves and remakes it whole.
    f.data->mergeCells(CellRange(4, 0, 6, 3));
    f.controller.selectCell(CellCoordinate(8, 8));
    // The recorded range is one cell of the 3 × 4 region and the callback changes nothing. The
    // region is removed afterwards, outside the step, so undo can bring it back only from what was
    // stored when recording began.
    f.view->actionContext().recordUndo(QStringLiteral("Clear"), CellRange(5, 1, 5, 1), [] {});
    f.data->unmergeCellsInRange(CellRange(4, 0, 6, 3));
    f.controller.undo();
    // Queries the far corner, which lies outside the recorded range, to show that the whole region
    // came back and not just the recorded cell.
    EXPECT_EQ(f.data->mergedCells().getRegion(CellCoordinate(6, 3))->range, CellRange(4, 0, 6, 3));
}

TEST(ActionsTest, DeleteAndClearFormatting)
{
    GridFixture f(10, 10);
    CellStyle style;
    style.backgroundColor = 0xFFFF0000;
    // The cell carries a value, a style and a format and sits in a merged region, so each kind of
    // content can be checked separately after the two actions.
    f.data->setCellAt(CellCoordinate(1, 1), Cell{CellValue::number(3), style, CellFormat(CellFormatType::number, "0.0"), {}});
    f.data->mergeCells(CellRange(1, 1, 2, 2));
    f.controller.selection()->selectRange(CellRange(1, 1, 2, 2));
    // Clearing the formatting also dissolves the merged region; undo brings it back.
    QTest::keyClick(f.view.get(), Qt::Key_Backslash, Qt::ControlModifier);
    EXPECT_EQ(f.data->getCell(CellCoordinate(1, 1)), CellValue::number(3)) << "Ctrl+\\ keeps the values";
    EXPECT_FALSE(f.data->getStyle(CellCoordinate(1, 1)));
    EXPECT_FALSE(f.data->getFormat(CellCoordinate(1, 1)));
    EXPECT_FALSE(f.data->mergedCells().isMerged(CellCoordinate(1, 1)));
    QTest::keyClick(f.view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(f.data->mergedCells().isMerged(CellCoordinate(2, 2)));
    // Delete works on the restored cell, so this second undo has to return the value together with
    // its style.
    QTest::keyClick(f.view.get(), Qt::Key_Delete);
    EXPECT_FALSE(f.data->getCell(CellCoordinate(1, 1)));
    EXPECT_EQ(f.undo.undoStack().last().description, QStringLiteral("Clear"));
    QTest::keyClick(f.view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.data->getCell(CellCoordinate(1, 1)), CellValue::number(3));
    EXPECT_EQ(f.data->getStyle(CellCoordinate(1, 1))->backgroundColor, 0xFFFF0000);
}

TEST(ActionsTest, FillDownShiftsFormulasAndSkipsOneRow)
{
    GridFixture f(10, 10);
    // Row 1 is row 2 in formula notation. Filling down to row 3 moves the formula two rows, so B2
    // becomes B4.
    f.data->setCellAt(CellCoordinate(1, 0), valueCell(CellValue::formula(QStringLiteral("=B2+1"))));
    f.controller.selection()->selectRange(CellRange(1, 0, 1, 0));
    QTest::keyClick(f.view.get(), Qt::Key_D, Qt::ControlModifier);
    // With a single row there is no target below the source, so no undo step may be recorded
    // either.
    EXPECT_TRUE(f.undo.undoStack().isEmpty()) << "one row fills nothing";
    f.controller.selection()->selectRange(CellRange(1, 0, 4, 0));
    QTest::keyClick(f.view.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(f.data->getCell(CellCoordinate(3, 0)), CellValue::formula(QStringLiteral("=B4+1")));
    EXPECT_EQ(f.undo.undoStack().last().description, QStringLiteral("Fill Down"));
}

TEST(ActionsTest, MergeRulesAndTogglesOverCells)
{
    GridFixture f(10, 10);
    f.controller.selectCell(CellCoordinate(0, 0));
    // A single unmerged cell offers nothing to merge and nothing to split, so both actions are
    // disabled.
    EXPECT_FALSE(f.view->isActionEnabled(MergeCellsIntent{}));
    EXPECT_FALSE(f.view->isActionEnabled(UnmergeCellsIntent{}));
    // Merging horizontally makes one region per row: three rows of two columns give three regions.
    f.controller.selection()->selectRange(CellRange(0, 0, 2, 1));
    ASSERT_TRUE(f.controller.invokeAction(MergeCellsHorizontallyIntent{}));
    EXPECT_EQ(f.data->mergedCells().regionCount(), 3);

    TextRunStyle bold;
    bold.fontWeight = 700;
    // One cell has no rich text and the other is bold. The first Ctrl+B makes the mix bold
    // throughout, which gives the plain cell a run holding its own text; the second sets weight
    // 400 on both.
    f.data->setCellAt(CellCoordinate(5, 0), valueCell(CellValue::text(QStringLiteral("plain"))));
    f.data->setCellAt(CellCoordinate(5, 1), Cell{CellValue::text(QStringLiteral("b")), {}, {}, RichText{TextRun{QStringLiteral("b"), bold}}});
    f.controller.selection()->selectRange(CellRange(5, 0, 5, 1));
    QTest::keyClick(f.view.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(f.data->getRichText(CellCoordinate(5, 0))->first().style->fontWeight, 700);
    EXPECT_EQ(f.data->getRichText(CellCoordinate(5, 0))->first().text, QStringLiteral("plain"));
    QTest::keyClick(f.view.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(f.data->getRichText(CellCoordinate(5, 1))->first().style->fontWeight, 400);

    TextRunStyle struck;
    struck.decoration = TextDecorationLineThrough;
    f.data->setRichText(CellCoordinate(6, 0), RichText{TextRun{QStringLiteral("s"), struck}});
    f.data->setCellAt(CellCoordinate(6, 0), Cell{CellValue::text(QStringLiteral("s")), {}, {}, RichText{TextRun{QStringLiteral("s"), struck}}});
    f.controller.selectCell(CellCoordinate(6, 0));
    // On a whole cell, underline replaces the line-through, so the result equals the underline
    // flag alone. The rich text controller further down combines the two flags instead.
    QTest::keyClick(f.view.get(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(f.data->getRichText(CellCoordinate(6, 0))->first().style->decoration, quint8(TextDecorationUnderline));
}

TEST(RichTextControllerTest, StylesFollowTypingAndDeleting)
{
    TextRunStyle bold;
    bold.fontWeight = 700;
    RichTextEditingController text;
    // alignedStyles holds one optional style per character: none for a, bold for b.
    text.initFromSpans(RichText{TextRun{QStringLiteral("a"), std::nullopt}, TextRun{QStringLiteral("b"), bold}});
    text.setValue(QStringLiteral("abc"), 3, 3);
    EXPECT_EQ(text.alignedStyles()[2], std::optional<TextRunStyle>(bold)) << "a typed character takes the style before it";
    // Removing b from the middle must remove its style as well. The c keeps its bold and moves
    // from index 2 to index 1.
    text.setValue(QStringLiteral("ac"), 1, 1);
    EXPECT_EQ(text.alignedStyles()[0], std::nullopt);
    EXPECT_EQ(text.alignedStyles()[1], std::optional<TextRunStyle>(bold));

    RichTextEditingController empty;
    // Nothing is selected, so the toggle is kept as a pending style. The next typed text takes it
    // for every inserted character, and after that no pending style remains.
    empty.setSelection(0, 0);
    empty.toggleBold();
    empty.setValue(QStringLiteral("xyz"), 3, 3);
    for (const auto &style : empty.alignedStyles())
        EXPECT_EQ(style->fontWeight, 700);
    EXPECT_FALSE(empty.pendingStyle());

    RichTextEditingController mixed(QStringLiteral("ab"));
    // Only the first character becomes bold, so the next toggle over both meets a mix.
    mixed.setSelection(0, 1);
    mixed.toggleBold();
    mixed.setSelection(0, 2);
    mixed.toggleBold();
    EXPECT_EQ(mixed.alignedStyles()[1]->fontWeight, 700) << "a mix becomes all bold";
    mixed.toggleBold();
    EXPECT_EQ(mixed.alignedStyles()[0]->fontWeight, 400) << "explicitly normal, not none";

    RichTextEditingController decorations(QStringLiteral("s"));
    decorations.setSelection(0, 1);
    decorations.toggleStrikethrough();
    // The decorations are bit flags that toggle independently: underline joins the line-through,
    // and switching it off again leaves the line-through in place.
    decorations.toggleUnderline();
    EXPECT_EQ(decorations.alignedStyles()[0]->decoration, quint8(TextDecorationUnderline | TextDecorationLineThrough));
    decorations.toggleUnderline();
    EXPECT_EQ(decorations.alignedStyles()[0]->decoration, quint8(TextDecorationLineThrough));

    RichTextEditingController none(QStringLiteral("q"));
    // A selection of −1 means there is no valid position, so the toggle must neither change
    // anything nor notify.
    none.setSelection(-1, -1);
    QSignalSpy spy(&none, &RichTextEditingController::changed);
    none.toggleBold();
    EXPECT_EQ(spy.count(), 0);
}

// The text written is what the cell displays, so 0.5 under 0% becomes 50%. Fields holding a quote,
// tab or line break are wrapped in quotes, with inner quotes doubled. The empty cell (0, 1) leaves
// two tabs in a row, and no line break follows the last row.
TEST(ClipboardTest, SerializesFormattedTextWithQuotesWhereNeeded)
{
    SparseWorksheetData data(10, 10);
    data.setCellAt(CellCoordinate(0, 0), valueCell(CellValue::text(QStringLiteral("a"))));
    data.setCellAt(CellCoordinate(0, 2), valueCell(CellValue::text(QStringLiteral("he said \"hi\""))));
    data.setCellAt(CellCoordinate(1, 0), Cell{CellValue::number(0.5), {}, CellFormat(CellFormatType::percentage, "0%"), {}});
    data.setCellAt(CellCoordinate(1, 1), valueCell(CellValue::text(QStringLiteral("two\nlines"))));
    data.setCellAt(CellCoordinate(1, 2), valueCell(CellValue::text(QStringLiteral("tab\there"))));
    const TsvClipboardSerializer serializer;
    EXPECT_EQ(serializer.serialize(CellRange(0, 0, 1, 2), data),
              QStringLiteral("a\t\t\"he said \"\"hi\"\"\"\n50%\t\"two\nlines\"\t\"tab\there\""));
}

TEST(ClipboardTest, RoundTripGivesBackTheSameCells)
{
    SparseWorksheetData source(10, 10);
    // Seven values fill a 3 × 3 block row by row, leaving (2, 1) and (2, 2) empty. The text that
    // begins with an equals sign must come back as text and not turn into a formula.
    const QList<CellValue> values = {CellValue::text(QStringLiteral("plain")), CellValue::number(12.5), CellValue::boolean(true),
                                     CellValue::text(QStringLiteral("quote \" inside")), CellValue::text(QStringLiteral("multi\nline")),
                                     CellValue::text(QStringLiteral("with\ttab")), CellValue::text(QStringLiteral("=not a formula"))};
    for (int i = 0; i < values.size(); ++i)
        source.setCellAt(CellCoordinate(i / 3, i % 3), valueCell(values[i]));
    const TsvClipboardSerializer serializer;
    const QString text = serializer.serialize(CellRange(0, 0, 2, 2), source);
    const QList<TsvClipboardSerializer::Row> rows = serializer.deserialize(text);
    // Stops here on a wrong row count, since the loop below indexes into the rows.
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(rows[i / 3][i % 3], std::optional<CellValue>(values[i])) << i;
    EXPECT_FALSE(rows[2][1]) << "an empty cell stays empty";
}

TEST(ClipboardTest, ATrailingLineBreakAddsNoEmptyRow)
{
    const TsvClipboardSerializer serializer;
    // A final line break ends the last row rather than starting another, with either style of line
    // ending.
    EXPECT_EQ(serializer.deserialize(QStringLiteral("1\t2\n3\t4\n")).size(), 2);
    EXPECT_EQ(serializer.deserialize(QStringLiteral("1\t2\r\n3\t4\r\n")).size(), 2);
    EXPECT_EQ(serializer.deserialize(QStringLiteral("1\n\n")).size(), 2) << "only one line break is an ending";
    EXPECT_TRUE(serializer.deserialize(QString()).isEmpty());
    // Spaces around a number are ignored, and booleans are recognised in upper and lower case.
    const auto rows = serializer.deserialize(QStringLiteral(" 12.5 \tTRUE\tfalse"));
    EXPECT_EQ(rows[0][0], std::optional<CellValue>(CellValue::number(12.5)));
    EXPECT_EQ(rows[0][1], std::optional<CellValue>(CellValue::boolean(true)));
    EXPECT_EQ(rows[0][2], std::optional<CellValue>(CellValue::boolean(false)));
}

TEST(ClipboardTest, PasteWritesTheBlockClipsToTheGridAndKeepsTheCellBelow)
{
    GridFixture f(12, 8);
    f.data->setCellAt(CellCoordinate(12 - 1, 5), valueCell(CellValue::text(QStringLiteral("below"))));
    // This cell lies directly under the pasted 2 × 2 block. If the final line break in the
    // clipboard text counted as a row, the paste would overwrite it.
    f.data->setCellAt(CellCoordinate(3, 5), valueCell(CellValue::text(QStringLiteral("under the block"))));
    f.controller.selectCell(CellCoordinate(1, 5));
    QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\n3\t4\n"));
    QTest::keyClick(f.view.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.data->getCell(CellCoordinate(2, 6)), CellValue::number(4));
    EXPECT_EQ(f.data->getCell(CellCoordinate(3, 5)), CellValue::text(QStringLiteral("under the block")));
    EXPECT_EQ(f.controller.selectedRange(), CellRange(1, 5, 2, 6));
    // Row 11 is the last row and columns 6 and 7 are the last two, so of the 2 × 3 block only a
    // and b fit.
    f.controller.selectCell(CellCoordinate(11, 6));
    QGuiApplication::clipboard()->setText(QStringLiteral("a\tb\tc\nd\te\tf"));
    QTest::keyClick(f.view.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.controller.selectedRange(), CellRange(11, 6, 11, 7)) << "clipped to the last row and column";
    EXPECT_EQ(f.data->getCell(CellCoordinate(11, 7)), CellValue::text(QStringLiteral("b")));
}

TEST(ClipboardTest, CutThenPasteMovesAndOneUndoRestoresBoth)
{
    GridFixture f(12, 8);
    f.data->setCellAt(CellCoordinate(0, 0), valueCell(CellValue::number(1)));
    f.data->setCellAt(CellCoordinate(0, 1), valueCell(CellValue::number(2)));
    f.controller.selection()->selectRange(CellRange(0, 0, 0, 1));
    // Cutting marks the range, and the cells are moved by the paste. The values 1 and 2 go to
    // columns 1 and 2, so the 2 in column 1 must be picked up before the 1 replaces it.
    QTest::keyClick(f.view.get(), Qt::Key_X, Qt::ControlModifier);
    f.controller.selectCell(CellCoordinate(0, 1));
    QTest::keyClick(f.view.get(), Qt::Key_V, Qt::ControlModifier);
    // The block overlaps its source: only the cut cells outside it are emptied.
    EXPECT_FALSE(f.data->getCell(CellCoordinate(0, 0)));
    EXPECT_EQ(f.data->getCell(CellCoordinate(0, 1)), CellValue::number(1));
    EXPECT_EQ(f.data->getCell(CellCoordinate(0, 2)), CellValue::number(2));
    // The cut is used up by the first paste; left pending, a later paste would empty the source
    // again.
    EXPECT_FALSE(f.view->pendingCutRange());
    // One step covers both the emptied source and the written target, so a single undo brings back
    // both.
    QTest::keyClick(f.view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.data->getCell(CellCoordinate(0, 0)), CellValue::number(1));
    EXPECT_EQ(f.data->getCell(CellCoordinate(0, 1)), CellValue::number(2));
    EXPECT_FALSE(f.data->getCell(CellCoordinate(0, 2)));
}

TEST(ClipboardTest, CopyOfAHugeSelectionWritesOnlyItsOccupiedBlock)
{
    SparseWorksheetData data(100000, 200);
    data.setCellAt(CellCoordinate(5, 2), valueCell(CellValue::number(1)));
    data.setCellAt(CellCoordinate(6, 3), valueCell(CellValue::number(2)));
    // The selection spans 20 million cells, so the output is limited to the block of rows 5–6 and
    // columns 2–3. Empty rows and columns before it are dropped, and the text starts with the
    // first occupied block column.
    EXPECT_EQ(TsvClipboardSerializer().serialize(CellRange(0, 0, 99999, 199), data), QStringLiteral("1\t\n\t2"));
}

TEST(HitTestTest, HandlesBandsAndTolerances)
{
    GridFixture f(20, 8);
    WorksheetHitTester &hit = *f.view->hitTester();
    EXPECT_EQ(hit.hitTest(QPointF(10, 10), QPointF(), 1).type, HitTestType::cornerCell);
    // Zoom 2: row 5 ends at layout 144, screen 48 + 288 = 336.
    EXPECT_EQ(hit.hitTest(QPointF(10, 333), QPointF(), 2), WorksheetHitTestResult::ofIndex(HitTestType::rowResizeHandle, 5));
    // The row's edge is at 336: 3 pixels away still grabs the resize handle, 5 pixels away selects
    // the header.
    EXPECT_EQ(hit.hitTest(QPointF(10, 331), QPointF(), 2), WorksheetHitTestResult::ofIndex(HitTestType::rowHeader, 5));
    const CellRange selection(1, 1, 2, 2);
    // Bottom-right corner at screen (350, 96).
    EXPECT_EQ(hit.hitTest(QPointF(358, 104), QPointF(), 1, selection).type, HitTestType::fillHandle);
    EXPECT_EQ(hit.hitTest(QPointF(361, 104), QPointF(), 1, selection).type, HitTestType::cell);
    // The selection's top edge is at y 24 + 24 = 48, so 49 is on the border while 70 is well
    // inside the range.
    EXPECT_EQ(hit.hitTest(QPointF(250, 49), QPointF(), 1, selection).type, HitTestType::selectionBorder);
    EXPECT_EQ(hit.hitTest(QPointF(250, 70), QPointF(), 1, selection).type, HitTestType::cell);
    EXPECT_EQ(WorksheetHitTestResult::ofIndex(HitTestType::columnHeader, 3).toString(), QStringLiteral("WorksheetHitTestResult.columnHeader(3)"));
}

TEST(GestureTest, DragSelectsAndEscapeCancelsAFillDrag)
{
    GridFixture f(20, 8);
    f.view->show();
    // The press falls in cell (0, 0). The move to (260, 90) gives column (260 − 50) / 100 = 2 and
    // row (90 − 24) / 24 = 2, both rounded down.
    QTest::mousePress(f.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 30));
    // A move changes no button, so its button is NoButton; the held left button goes into the
    // buttons mask, which marks the event as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(260, 90), f.view->mapToGlobal(QPointF(260, 90)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(f.view.get(), &move);
    QTest::mouseRelease(f.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(260, 90));
    EXPECT_EQ(f.controller.selectedRange(), CellRange(0, 0, 2, 2));

    f.data->setCellAt(CellCoordinate(0, 0), valueCell(CellValue::number(1)));
    f.data->setCellAt(CellCoordinate(1, 0), valueCell(CellValue::number(2)));
    f.controller.selection()->selectRange(CellRange(0, 0, 1, 0));
    // The fill handle sits at the range's bottom-right corner (150, 72).
    QTest::mousePress(f.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 72));
    ASSERT_TRUE(f.view->gestureHandler()->isFilling());
    // The y position is 125, five pixels into row 4, so the preview reaches from row 0 to row 4.
    QMouseEvent down(QEvent::MouseMove, QPointF(100, 24 + 4 * 24 + 5), f.view->mapToGlobal(QPointF(100, 125)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(f.view.get(), &down);
    EXPECT_EQ(f.view->selectionLayer()->fillPreviewRange, CellRange(0, 0, 4, 0));
    QTest::keyClick(f.view.get(), Qt::Key_Escape);
    EXPECT_FALSE(f.view->gestureHandler()->isDragging());
    EXPECT_FALSE(f.view->selectionLayer()->fillPreviewRange);
    EXPECT_EQ(f.controller.selectedRange(), CellRange(0, 0, 1, 0));
    // The button is still down when Escape ends the drag, so this late release must not complete
    // the fill.
    QTest::mouseRelease(f.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 125));
    EXPECT_FALSE(f.data->getCell(CellCoordinate(3, 0))) << "a cancelled fill writes nothing";

    // The same drag released fills the series as one "Fill" step.
    QTest::mousePress(f.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 72));
    QApplication::sendEvent(f.view.get(), &down);
    QTest::mouseRelease(f.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 125));
    // The two source cells 1 and 2 set a step of 1, which reaches 5 in row 4. The selection grows
    // to the filled range.
    EXPECT_EQ(f.data->getCell(CellCoordinate(4, 0)), CellValue::number(5));
    EXPECT_EQ(f.undo.undoStack().last().description, QStringLiteral("Fill"));
    EXPECT_EQ(f.controller.selectedRange(), CellRange(0, 0, 4, 0));
}

TEST(GestureTest, ResizingARowClampsAndUndoRestoresTheSelectedRows)
{
    GridFixture f(20, 8);
    f.view->show();
    // Several rows are selected around row 4, so dragging that row's edge resizes all five of
    // them.
    f.controller.selection()->selectRange(CellRange(2, 0, 6, 3));
    // Row 4 ends at layout 120, screen y 144, in the row header band.
    QTest::mousePress(f.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 143));
    // The pointer travels from 143 to 159, which adds 16 to the height of 24 and gives 40.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 159), f.view->mapToGlobal(QPointF(20, 159)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.view.get(), &move);
    QTest::mouseRelease(f.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 159));
    for (int row = 2; row <= 6; ++row)
        EXPECT_DOUBLE_EQ(f.view->layoutSolver()->getRowHeight(row), 40) << row;
    EXPECT_EQ(f.undo.undoStack().last().description, QStringLiteral("Resize row"));
    // The five heights belong to one step, so one undo resets them all to 24.
    f.controller.undo();
    for (int row = 2; row <= 6; ++row)
        EXPECT_DOUBLE_EQ(f.view->layoutSolver()->getRowHeight(row), 24) << row;
    // A position 50 past the end of 0–100 scrolls by 22.5, while 200 past gives 40, so the speed
    // grows more slowly than the distance.
    EXPECT_DOUBLE_EQ(Worksheet::calcAutoScrollDelta(150, 0, 100), 22.5);
    EXPECT_DOUBLE_EQ(Worksheet::calcAutoScrollDelta(300, 0, 100), 40);
}

TEST(GestureTest, AutoFitOfAColumnMeasuresTheLongestTexts)
{
    GridFixture f(20, 8);
    for (const auto &[row, text] : {std::pair{0, "1"}, std::pair{1, "22"}, std::pair{2, "333"}, std::pair{3, "abc"}})
        f.data->setCellAt(CellCoordinate(row, 1), valueCell(CellValue::text(QString::fromLatin1(text))));
    f.view->autoFitColumn(1);
    const QFontMetricsF metrics(WorksheetThemeData::gridFont(QStringLiteral("Roboto"), 14));
    // The two three-character texts can differ in width, so the wider one counts, plus 8 for
    // padding and with a floor of 20. Measuring with the grid's own font keeps the expectation
    // right even where the system substitutes another font.
    const double expected = std::max(20.0, std::max(metrics.horizontalAdvance("333"), metrics.horizontalAdvance("abc")) + 8);
    EXPECT_NEAR(f.view->layoutSolver()->getColumnWidth(1), expected, 0.01);
    f.view->autoFitRow(10);
    EXPECT_DOUBLE_EQ(f.view->layoutSolver()->getRowHeight(10), 10) << "an empty row shrinks to the least height";
}

TEST(ChangeHandlingTest, ABatchOfWritesCostsOnePassAndOneLayoutStep)
{
    GridFixture f(600, 10);
    // Notices left from building the fixture are handled first, so they do not count towards the
    // pass measured below.
    f.settle();
    const int passes = f.view->processedChangeBatches();
    const int version = f.view->layoutVersion();
    // No event loop turn happens between these writes, so their notices gather and the view
    // handles all 500 in one pass.
    for (int i = 0; i < 500; ++i)
        f.data->setCellAt(CellCoordinate(i, 0), valueCell(CellValue::number(i)));
    f.settle();
    EXPECT_EQ(f.view->processedChangeBatches(), passes + 1);
    EXPECT_EQ(f.view->layoutVersion(), version + 1);
}

TEST(ReadOnlyTest, NoEditsAndNoChangingActions)
{
    WorksheetOptions options;
    options.readOnly = true;
    GridFixture f(10, 5, options);
    f.controller.selectCell(CellCoordinate(1, 1));
    // A typed character must not open the editor in a read-only grid.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    QApplication::sendEvent(f.view.get(), &press);
    EXPECT_FALSE(f.edit.isEditing());
    EXPECT_FALSE(f.view->isActionEnabled(PasteCellsIntent{}));
    EXPECT_FALSE(f.view->isActionEnabled(ClearCellsIntent{}));
    // Copying and moving the selection change no cell, so they stay available.
    EXPECT_TRUE(f.view->isActionEnabled(CopyCellsIntent{}));
    EXPECT_TRUE(f.view->isActionEnabled(MoveSelectionIntent{1, 0, false}));
}

} // namespace
} // namespace worksheet

namespace worksheet {
namespace {

TEST(TouchModeTest, ATapSelectsOnReleaseAndTwoFingersZoom)
{
    WorksheetOptions options;
    options.touchMode = true;
    test::GridFixture f(40, 10, options);
    f.view->show();
    // The test owns the simulated device (its destructor unregisters it).
    const std::unique_ptr<QPointingDevice> owned(QTest::createTouchDevice());
    QPointingDevice *device = owned.get();
    // The point (200, 60) lies in column 150 / 100 = 1 and row 36 / 24 = 1, rounded down.
    QTest::touchEvent(f.view.get(), device).press(0, QPoint(50 + 150, 24 + 36));
    EXPECT_FALSE(f.controller.hasSelection()) << "a finger on a cell selects on release";
    QTest::touchEvent(f.view.get(), device).release(0, QPoint(50 + 150, 24 + 36));
    EXPECT_EQ(f.controller.focusCell(), CellCoordinate(1, 1));

    // The fingers move from 100 to 200 pixels apart, and that ratio of 2 becomes the zoom. Their
    // midpoint stays at x 200.
    QTest::touchEvent(f.view.get(), device).press(0, QPoint(150, 150)).press(1, QPoint(250, 150));
    QTest::touchEvent(f.view.get(), device).move(0, QPoint(100, 150)).move(1, QPoint(300, 150));
    EXPECT_NEAR(f.controller.zoom(), 2.0, 0.01);
    QTest::touchEvent(f.view.get(), device).release(0, QPoint(100, 150)).release(1, QPoint(300, 150));
    EXPECT_FALSE(f.view->gestureHandler()->isDragging());

    // Touch mode draws the round handles instead of the fill handle.
    f.controller.setZoom(1.0);
    f.controller.horizontalScrollController()->jumpTo(0);
    f.controller.verticalScrollController()->jumpTo(0);
    f.controller.selection()->selectRange(CellRange(2, 2, 3, 3));
    const QImage image = f.render();
    // The range's top-left corner is at (250, 72). The 3 × 3 probe sits 9 pixels to its left, and
    // the tolerance allows for blended edge pixels.
    EXPECT_TRUE(test::hasColor(image, QRect(250 - 9, 24 + 48 - 1, 3, 3), 0xFF0078D4, 30)) << "the top-left handle's ring";
}

} // namespace
} // namespace worksheet

namespace worksheet {
namespace {

TEST(OptionChangeTest, NewStoresThemesAndControllers)
{
    test::GridFixture f(20, 8);
    // A width other than the default of 100 shows whether a new store keeps or resets the sizes.
    f.view->layoutSolver()->setColumnWidth(2, 150);
    SparseWorksheetData same(20, 8);
    same.setCellAt(CellCoordinate(0, 0), Cell{CellValue::number(1), {}, {}, {}});
    f.view->setData(&same, 20, 8);
    EXPECT_DOUBLE_EQ(f.view->layoutSolver()->getColumnWidth(2), 150) << "a store of the same size keeps the sizes";
    // A different row count resets the sizes, column widths included.
    SparseWorksheetData other(30, 8);
    f.view->setData(&other, 30, 8);
    EXPECT_DOUBLE_EQ(f.view->layoutSolver()->getColumnWidth(2), 100);
    EXPECT_EQ(f.view->maxRow(), 30);
    // The view goes back to the fixture's store because the two local stores are destroyed before
    // the fixture, and the view would otherwise point at a dead one.
    f.view->setData(f.data.get(), 20, 8);

    f.controller.selectCell(CellCoordinate(1, 1));
    // Set by hand, so the check after the theme change depends on no clipboard action.
    f.view->setPendingCutRange(CellRange(1, 1, 1, 1));
    f.view->setTheme(WorksheetThemeData::dataEntry());
    EXPECT_EQ(f.view->pendingCutRange(), CellRange(1, 1, 1, 1)) << "a theme change keeps the pending cut";
    EXPECT_EQ(f.controller.focusCell(), CellCoordinate(1, 1));
    EXPECT_EQ(f.controller.getCellScreenBounds(CellCoordinate(0, 0)), QRectF(0, 0, 100, 24)) << "no header bands in that theme";
    f.render();

    UndoManager otherUndo;
    // Declared after the fixture, so it is destroyed before it. The view that uses it must be gone
    // by then, which the reset further down ensures.
    WorksheetController replacement(&otherUndo);
    f.view->setController(&replacement);
    EXPECT_FALSE(f.controller.getCellScreenBounds(CellCoordinate(0, 0))) << "the old controller lost its layout";
    EXPECT_FALSE(f.controller.undo());
    replacement.selectCell(CellCoordinate(2, 2));
    EXPECT_TRUE(f.view->isActionEnabled(MoveSelectionIntent{1, 0, false}));
    f.view.reset();
    // The fixture's controller has no view at this point, yet selection has to keep working
    // because it holds that state itself.
    f.controller.selectCell(CellCoordinate(3, 3));
    EXPECT_EQ(f.controller.focusCell(), CellCoordinate(3, 3)) << "the controller outlives the view";
}

} // namespace
} // namespace worksheet
