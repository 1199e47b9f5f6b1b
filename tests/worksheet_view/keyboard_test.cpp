/*
 * Drives the worksheet grid with synthetic key and mouse events and checks what comes out: the
 * intent that ran, the focus and selection, the text being edited, the stored cell and the undo
 * stack. Events go either to the grid widget, which maps keys to intents or opens an edit, or to
 * the editor overlay, which changes the text, commits it or cancels it. The tests build a new
 * fixture per test or per table row, so no selection, edit or undo step carries over. Editor tests
 * first select a cell and open the edit, then fetch the overlay and send it keys. Where the caret
 * or text selection matters, the overlay is also given the focus and the fixture is settled before
 * typing.
 */
#include "grid_fixture.h"

#include "worksheet_view/interaction/rich_text_editing_controller.h"
#include "worksheet_view/view/cell_editor_overlay.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

namespace worksheet {
namespace {

using test::GridFixture;

// The 57 default bindings, in their order of precedence.
struct Binding {
    // Key and modifiers are compared separately with the defaults, so Shift or Ctrl must appear in
    // the modifiers and not be folded into the key code.
    int key;
    Qt::KeyboardModifiers modifiers;
    WorksheetIntent intent;
};

const Qt::KeyboardModifiers none = Qt::NoModifier;
const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers meta = Qt::MetaModifier;

// The list is a function-local static, built on the first call and shared by both tests that walk
// it. Its order matters, because the first test compares it with the defaults index by index: a
// new default binding must be inserted here at the same position.
const QList<Binding> &expectedBindings()
{
    // A move holds a row step, a column step and whether the selection is extended. Shift extends
    // for arrows and paging, but for Tab and Enter it reverses the direction and the flag stays
    // false. Ctrl bindings have a Meta twin except Ctrl+Y, for which Meta offers only Shift+Z.
    static const QList<Binding> bindings = {
        {Qt::Key_Up, none, MoveSelectionIntent{-1, 0, false}},        {Qt::Key_Down, none, MoveSelectionIntent{1, 0, false}},
        {Qt::Key_Left, none, MoveSelectionIntent{0, -1, false}},      {Qt::Key_Right, none, MoveSelectionIntent{0, 1, false}},
        {Qt::Key_Up, shift, MoveSelectionIntent{-1, 0, true}},        {Qt::Key_Down, shift, MoveSelectionIntent{1, 0, true}},
        {Qt::Key_Left, shift, MoveSelectionIntent{0, -1, true}},      {Qt::Key_Right, shift, MoveSelectionIntent{0, 1, true}},
        {Qt::Key_PageUp, none, MoveSelectionIntent{-10, 0, false}},   {Qt::Key_PageDown, none, MoveSelectionIntent{10, 0, false}},
        {Qt::Key_PageUp, shift, MoveSelectionIntent{-10, 0, true}},   {Qt::Key_PageDown, shift, MoveSelectionIntent{10, 0, true}},
        {Qt::Key_Tab, none, MoveSelectionIntent{0, 1, false}},        {Qt::Key_Tab, shift, MoveSelectionIntent{0, -1, false}},
        {Qt::Key_Return, none, MoveSelectionIntent{1, 0, false}},     {Qt::Key_Enter, none, MoveSelectionIntent{1, 0, false}},
        {Qt::Key_Return, shift, MoveSelectionIntent{-1, 0, false}},   {Qt::Key_Enter, shift, MoveSelectionIntent{-1, 0, false}},
        {Qt::Key_Home, none, GoToRowBoundaryIntent{false, false}},    {Qt::Key_End, none, GoToRowBoundaryIntent{true, false}},
        {Qt::Key_Home, shift, GoToRowBoundaryIntent{false, true}},    {Qt::Key_End, shift, GoToRowBoundaryIntent{true, true}},
        {Qt::Key_Home, ctrl, GoToCellIntent{CellCoordinate(0, 0)}},   {Qt::Key_Home, meta, GoToCellIntent{CellCoordinate(0, 0)}},
        {Qt::Key_End, ctrl, GoToLastCellIntent{}},                    {Qt::Key_End, meta, GoToLastCellIntent{}},
        {Qt::Key_Escape, none, CancelSelectionIntent{}},              {Qt::Key_F2, none, EditCellIntent{}},
        {Qt::Key_A, ctrl, SelectAllCellsIntent{}},                    {Qt::Key_A, meta, SelectAllCellsIntent{}},
        {Qt::Key_C, ctrl, CopyCellsIntent{}},                         {Qt::Key_C, meta, CopyCellsIntent{}},
        {Qt::Key_X, ctrl, CutCellsIntent{}},                          {Qt::Key_X, meta, CutCellsIntent{}},
        {Qt::Key_V, ctrl, PasteCellsIntent{}},                        {Qt::Key_V, meta, PasteCellsIntent{}},
        {Qt::Key_Delete, none, ClearCellsIntent{true, true, true}},   {Qt::Key_Backspace, none, ClearCellsIntent{true, true, true}},
        {Qt::Key_Backslash, ctrl, ClearCellsIntent{false, true, true}}, {Qt::Key_Backslash, meta, ClearCellsIntent{false, true, true}},
        {Qt::Key_D, ctrl, FillDownIntent{}},                          {Qt::Key_D, meta, FillDownIntent{}},
        {Qt::Key_R, ctrl, FillRightIntent{}},                         {Qt::Key_R, meta, FillRightIntent{}},
        {Qt::Key_Z, ctrl, UndoIntent{}},                              {Qt::Key_Z, meta, UndoIntent{}},
        {Qt::Key_Y, ctrl, RedoIntent{}},                              {Qt::Key_Z, ctrl | shift, RedoIntent{}},
        {Qt::Key_Z, meta | shift, RedoIntent{}},                      {Qt::Key_B, ctrl, ToggleBoldIntent{}},
        {Qt::Key_B, meta, ToggleBoldIntent{}},                        {Qt::Key_I, ctrl, ToggleItalicIntent{}},
        {Qt::Key_I, meta, ToggleItalicIntent{}},                      {Qt::Key_U, ctrl, ToggleUnderlineIntent{}},
        {Qt::Key_U, meta, ToggleUnderlineIntent{}},                   {Qt::Key_S, ctrl | shift, ToggleStrikethroughIntent{}},
        {Qt::Key_S, meta | shift, ToggleStrikethroughIntent{}},
    };
    return bindings;
}

TEST(DefaultShortcutsTest, FiftySevenBindingsInTheirOrder)
{
    const ShortcutList &defaults = DefaultWorksheetShortcuts::shortcuts();
    // Both sizes are asserted, not just expected, because the loop indexes the two lists up to 56
    // and would run past the end of a shorter one.
    ASSERT_EQ(defaults.size(), 57);
    ASSERT_EQ(expectedBindings().size(), 57);
    for (int i = 0; i < 57; ++i) {
        // The index printed on failure counts from zero here, while the next test prints binding
        // numbers from one.
        EXPECT_EQ(defaults[i].first.key, expectedBindings()[i].key) << i;
        EXPECT_EQ(defaults[i].first.modifiers, expectedBindings()[i].modifiers) << i;
        EXPECT_TRUE(defaults[i].second == expectedBindings()[i].intent) << i;
    }
}

// Every binding, pressed on the grid, runs its intent's action (when that
// action is enabled in a grid with something to undo, redo and fill).
TEST(DefaultShortcutsTest, EachKeyRunsItsIntentThroughTheGrid)
{
    for (int i = 0; i < expectedBindings().size(); ++i) {
        const Binding &binding = expectedBindings()[i];
        // A new grid per binding keeps the effects of one action, such as a cleared range or an
        // open edit, from deciding whether the next one is enabled.
        GridFixture f(40, 10);
        f.view->show();
        f.data->setCellAt(CellCoordinate(0, 0), Cell{CellValue::text(QStringLiteral("a")), {}, {}, {}});
        // The three by three selection gives fill down and fill right a source row or column and
        // further cells to fill.
        f.controller.selection()->selectRange(CellRange(2, 2, 4, 4));
        f.data->mergeCells(CellRange(8, 8, 9, 9));
        // One step to undo and one to redo.
        f.view->actionContext().recordUndo(QStringLiteral("Clear"), CellRange(0, 0, 0, 0), [] {});
        // Two steps are recorded so that undoing one leaves the first available to undo and makes
        // the second available to redo. With a single step, either the undo or the redo bindings
        // would have nothing to act on.
        f.view->actionContext().recordUndo(QStringLiteral("Clear"), CellRange(0, 0, 0, 0), [] {});
        f.view->dispatchAction(UndoIntent{});
        std::optional<WorksheetIntent> ran;
        // The signal is connected after the preparatory undo, so that undo cannot be mistaken for
        // the action the key press ran.
        QObject::connect(f.view.get(), &Worksheet::actionInvoked, [&](const WorksheetIntent &intent) { ran = intent; });
        QTest::keyClick(f.view.get(), Qt::Key(binding.key), binding.modifiers);
        // This stops the test when no action was reported, since the next line dereferences the
        // optional.
        ASSERT_TRUE(ran.has_value()) << "binding " << i + 1;
        EXPECT_TRUE(*ran == binding.intent) << "binding " << i + 1;
        // The F2 binding leaves an edit open, which is ended before the fixture goes out of scope.
        if (f.edit.isEditing())
            f.edit.cancelEdit();
    }
}

TEST(DefaultShortcutsTest, AHostBindingReplacesTheDefaultForItsKey)
{
    WorksheetOptions options;
    // The host binding uses the same key and modifiers as the default Escape, so this tests which
    // of the two wins.
    options.shortcuts.append({KeyActivator{Qt::Key_Escape, Qt::NoModifier}, HostIntent{QStringLiteral("pop"), {}}});
    GridFixture f(10, 5, options);
    int popped = 0;
    f.view->registerHostAction(QStringLiteral("pop"), nullptr, [&](const HostIntent &) { ++popped; });
    f.controller.selectCell(CellCoordinate(1, 1));
    // The pending cut serves as a witness: the default Escape would drop it, so its survival shows
    // that the default did not run alongside the host action.
    f.view->setPendingCutRange(CellRange(1, 1, 1, 1));
    QTest::keyClick(f.view.get(), Qt::Key_Escape);
    EXPECT_EQ(popped, 1);
    EXPECT_TRUE(f.view->pendingCutRange()) << "the default Escape no longer runs";
    // Modifiers must match exactly. Meta+Escape is a different combination from the plain Escape
    // that was bound, so the count stays at one.
    QTest::keyClick(f.view.get(), Qt::Key_Escape, Qt::MetaModifier);
    EXPECT_EQ(popped, 1);
}

// One grid is used throughout, and each key starts from where the previous one left the focus, so
// the steps cannot be reordered without new expected values.
TEST(KeyboardTest, MovesAndPagesStopAtTheGridEdge)
{
    GridFixture f(25, 6);
    f.controller.selectCell(CellCoordinate(20, 3));
    // A page is ten rows: 20 + 10 would be row 30, which is limited to row 24, the last of 25.
    QTest::keyClick(f.view.get(), Qt::Key_PageDown);
    EXPECT_EQ(f.controller.focusCell(), CellCoordinate(24, 3));
    // Shift keeps row 24 as the fixed end and moves the focus up to 24 - 10 = 14, giving rows 14
    // to 24.
    QTest::keyClick(f.view.get(), Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(f.controller.selectedRange(), CellRange(14, 3, 24, 3));
    // Without Shift the range is dropped, and the move starts from the focus at row 14, not from
    // the fixed end at row 24.
    QTest::keyClick(f.view.get(), Qt::Key_End);
    EXPECT_EQ(f.controller.focusCell(), CellCoordinate(14, 5));
    QTest::keyClick(f.view.get(), Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(f.controller.selectedRange(), CellRange(14, 0, 14, 5));
    QTest::keyClick(f.view.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(f.controller.focusCell(), CellCoordinate(24, 5));
    // Tab in the last column stays put; it does not wrap to the next row.
    QTest::keyClick(f.view.get(), Qt::Key_Tab);
    EXPECT_EQ(f.controller.focusCell(), CellCoordinate(24, 5));
    // Qt reports Shift+Tab as Key_Backtab, while the default binding is written as Tab with Shift.
    // This checks that the grid treats the two as the same key.
    QTest::keyClick(f.view.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(f.controller.focusCell(), CellCoordinate(24, 4));
    QTest::keyClick(f.view.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(f.controller.focusCell(), CellCoordinate(0, 0));
}

// Escape does one thing per press. The first press removes the pending cut and leaves the
// selection alone; with no cut left, the second reduces the range to a single cell.
TEST(KeyboardTest, EscapeDropsAPendingCutFirstThenCollapsesTheSelection)
{
    GridFixture f(10, 5);
    f.controller.selection()->selectRange(CellRange(1, 1, 3, 3));
    QTest::keyClick(f.view.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(f.view->pendingCutRange(), CellRange(1, 1, 3, 3));
    QTest::keyClick(f.view.get(), Qt::Key_Escape);
    EXPECT_FALSE(f.view->pendingCutRange());
    EXPECT_EQ(f.controller.selectedRange(), CellRange(1, 1, 3, 3));
    QTest::keyClick(f.view.get(), Qt::Key_Escape);
    // The range collapses onto its bottom right corner, (3, 3), not onto the corner where it
    // starts.
    EXPECT_EQ(f.controller.selectedRange(), CellRange(3, 3, 3, 3));
    QTest::keyClick(f.view.get(), Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(f.view.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(f.view->pendingCutRange()) << "a copy drops the pending cut";
}

// What may start an in-cell edit from the grid.
TEST(EditStartTest, TypingF2AndTheModifiers)
{
    // The text is what the key event carries, starts tells whether an edit must open, and initial
    // is what the editor must then hold. The last is left empty and unchecked for rows that open
    // nothing.
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool starts;
        QString initial;
    };
    // Rows with Key_unknown show that the event's text decides, not the key code. Text alone is
    // not enough, though: Ctrl, Alt or Meta blocks the edit, and so does a control character such
    // as 0x1B.
    const Case cases[] = {
        {"digit", Qt::Key_7, Qt::NoModifier, QStringLiteral("7"), true, QStringLiteral("7")},
        {"capital with Shift", Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), true, QStringLiteral("A")},
        {"Cyrillic", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ж"), true, QStringLiteral("ж")},
        {"Alt Gr arrives without Ctrl and Alt", Qt::Key_unknown, Qt::GroupSwitchModifier, QStringLiteral("€"), true, QStringLiteral("€")},
        {"Ctrl", Qt::Key_7, Qt::ControlModifier, QStringLiteral("7"), false, QString()},
        {"Alt", Qt::Key_7, Qt::AltModifier, QStringLiteral("7"), false, QString()},
        {"Meta", Qt::Key_7, Qt::MetaModifier, QStringLiteral("7"), false, QString()},
        {"control character", Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x1B)), false, QString()},
        {"F2 opens with the display text", Qt::Key_F2, Qt::NoModifier, QString(), true, QStringLiteral("12.5")},
    };
    for (const Case &c : cases) {
        GridFixture f(10, 5);
        // The cell already holds 12.5, which tells the two ways of opening apart: typing 7 must
        // give "7" and not "12.57", while F2 must show "12.5".
        f.data->setCellAt(CellCoordinate(1, 1), Cell{CellValue::number(12.5), {}, {}, {}});
        f.controller.selectCell(CellCoordinate(1, 1));
        // The event is built by hand so that its text can be set independently of its key code.
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        QApplication::sendEvent(f.view.get(), &press);
        EXPECT_EQ(f.edit.isEditing(), c.starts) << c.name;
        if (c.starts) {
            EXPECT_EQ(f.edit.currentText(), c.initial) << c.name;
            EXPECT_EQ(f.edit.trigger(), c.key == Qt::Key_F2 ? EditTrigger::f2Key : EditTrigger::typing) << c.name;
        }
    }
}

// Two cases are covered. With nothing selected, a typed character has no cell to edit; with a
// controller that declines, the request signal is still emitted with the cell, so a host can react
// to it.
TEST(EditStartTest, NoFocusCellOpensNothingAndARefusingControllerStillRaisesTheCallback)
{
    GridFixture f(10, 5);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    QApplication::sendEvent(f.view.get(), &press);
    EXPECT_FALSE(f.edit.isEditing());

    struct Refusing : EditController {
        bool startEdit(CellCoordinate cell, const std::optional<CellValue> &value, const std::optional<QString> &text,
                       const std::optional<QPointF> &tap, EditTrigger trigger) override
        {
            // Row 0 is refused and other rows go to the base class, so the refusal depends on the
            // cell and not on the controller as a whole.
            return cell.row == 0 ? false : EditController::startEdit(cell, value, text, tap, trigger);
        }
    } refusing;
    f.view->setEditController(&refusing);
    std::optional<CellCoordinate> requested;
    QObject::connect(f.view.get(), &Worksheet::editCellRequested, [&](CellCoordinate cell) { requested = cell; });
    f.controller.selectCell(CellCoordinate(0, 2));
    QTest::keyClick(f.view.get(), Qt::Key_F2);
    EXPECT_EQ(requested, CellCoordinate(0, 2));
    EXPECT_FALSE(refusing.isEditing());
    // The fixture's own controller is put back because the refusing one is a later local and is
    // destroyed before the view, which would otherwise be left pointing to it.
    f.view->setEditController(&f.edit);
}

TEST(EditStartTest, DoubleClickOpensAnEditWithTheTapPosition)
{
    GridFixture f(10, 5);
    f.view->show();
    f.data->setCellAt(CellCoordinate(1, 1), Cell{CellValue::text(QStringLiteral("abcdef")), {}, {}, {}});
    f.settle();
    // The point is 20 pixels into column 1 and 12 into row 1: the row header takes 50 pixels and
    // column 0 another 100, while the column header and row 0 take 24 each. That makes (170, 60)
    // in the widget.
    const QPoint inCell(50 + 100 + 20, 24 + 24 + 12);
    QTest::mouseClick(f.view.get(), Qt::LeftButton, Qt::NoModifier, inCell);
    QTest::mouseDClick(f.view.get(), Qt::LeftButton, Qt::NoModifier, inCell);
    ASSERT_TRUE(f.edit.isEditing());
    EXPECT_EQ(f.edit.trigger(), EditTrigger::doubleTap);
    // The tap position is relative to the cell area, without the headers: 170 - 50 = 120 and 60 -
    // 24 = 36.
    EXPECT_EQ(f.edit.tapPosition(), QPointF(120, 36));
    EXPECT_EQ(f.edit.currentText(), QStringLiteral("abcdef"));
    f.edit.cancelEdit();
}

// Selects the cell and sends one key press to the grid, F2 by default. Passing a key with its text
// starts a typing edit that already contains that text, so callers type only the rest. The result
// can be null if no editor opened. Callers fetch it again for each new edit and do not reuse the
// pointer from an earlier one.
CellEditorOverlay *openEditor(GridFixture &f, CellCoordinate cell, int key = Qt::Key_F2, const QString &text = QString())
{
    f.view->show();
    f.controller.selectCell(cell);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(f.view.get(), &press);
    f.settle();
    return f.view->editorOverlay();
}

TEST(InCellEditTest, EnterTabAndArrowsCommitOneEditCellStepAndMove)
{
    // All rows start from cell (3, 3), so next is that cell plus one step in the direction of the
    // key.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        CellCoordinate next;
    };
    const Case cases[] = {{Qt::Key_Return, Qt::NoModifier, {4, 3}}, {Qt::Key_Return, Qt::ShiftModifier, {2, 3}},
                          {Qt::Key_Enter, Qt::KeypadModifier, {4, 3}}, {Qt::Key_Tab, Qt::NoModifier, {3, 4}},
                          {Qt::Key_Backtab, Qt::ShiftModifier, {3, 2}}, {Qt::Key_Down, Qt::NoModifier, {4, 3}},
                          {Qt::Key_Up, Qt::NoModifier, {2, 3}},       {Qt::Key_Left, Qt::NoModifier, {3, 2}},
                          {Qt::Key_Right, Qt::ShiftModifier, {3, 4}}};
    for (const Case &c : cases) {
        GridFixture f(10, 8);
        CellEditorOverlay *editor = openEditor(f, CellCoordinate(3, 3), Qt::Key_4, QStringLiteral("4"));
        ASSERT_NE(editor, nullptr);
        // The opening key supplied "4", so adding "2" makes "42", which the commit stores as a
        // number and not as text.
        QTest::keyClicks(editor, QStringLiteral("2"));
        QTest::keyClick(editor, Qt::Key(c.key), c.modifiers);
        EXPECT_FALSE(f.edit.isEditing());
        EXPECT_EQ(f.data->getCell(CellCoordinate(3, 3)), CellValue::number(42)) << c.key;
        // The whole edit must form one undo step, however many characters were typed. The
        // assertion also protects the call to first() below.
        ASSERT_EQ(f.undo.undoStack().size(), 1);
        EXPECT_EQ(f.undo.undoStack().first().description, QStringLiteral("Edit cell"));
        EXPECT_EQ(f.controller.focusCell(), c.next) << c.key;
        // Undo restores the cell and the selection of the edit.
        QTest::keyClick(f.view.get(), Qt::Key_Z, Qt::ControlModifier);
        // The cell was empty before the edit, so undo must leave no value there, not a zero or an
        // empty text.
        EXPECT_FALSE(f.data->getCell(CellCoordinate(3, 3)));
        EXPECT_EQ(f.controller.focusCell(), CellCoordinate(3, 3));
    }
}

TEST(InCellEditTest, EscapeCancelsAndEnterOnTheLastRowStays)
{
    GridFixture f(5, 5);
    f.data->setCellAt(CellCoordinate(4, 0), Cell{CellValue::text(QStringLiteral("keep")), {}, {}, {}});
    CellEditorOverlay *editor = openEditor(f, CellCoordinate(4, 0));
    ASSERT_NE(editor, nullptr);
    // F2 has opened the stored text, and these characters change only the edit. Escape must then
    // leave both the cell and the undo stack untouched.
    QTest::keyClicks(editor, QStringLiteral("xyz"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(f.edit.isEditing());
    EXPECT_EQ(f.data->getCell(CellCoordinate(4, 0)), CellValue::text(QStringLiteral("keep")));
    EXPECT_TRUE(f.undo.undoStack().isEmpty());
    editor = openEditor(f, CellCoordinate(4, 0));
    // Row 4 is the last of five, so the step down after the commit has nowhere to go and the focus
    // remains.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(f.controller.focusCell(), CellCoordinate(4, 0));
}

TEST(InCellEditTest, F2SelectsTheTextSoTypingReplacesIt)
{
    GridFixture f(5, 5);
    f.data->setCellAt(CellCoordinate(1, 1), Cell{CellValue::text(QStringLiteral("old")), {}, {}, {}});
    CellEditorOverlay *editor = openEditor(f, CellCoordinate(1, 1));
    ASSERT_NE(editor, nullptr);
    // The initial text selection belongs to the moment the editor takes the focus, so focus comes
    // first and typing after it. Otherwise the typed letters might be added to "old" and not
    // replace it.
    editor->setFocus();
    f.settle();
    QTest::keyClicks(editor, QStringLiteral("new"));
    EXPECT_EQ(f.edit.currentText(), QStringLiteral("new"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(f.data->getCell(CellCoordinate(1, 1)), CellValue::text(QStringLiteral("new")));
}

TEST(InCellEditTest, PercentagesGetAFormatOnlyWhereNoneIsSet)
{
    GridFixture f(5, 5);
    // Cell (2, 2) gets its own format before the edit, while (1, 1) has none, so the same input
    // can be compared in both.
    f.data->batchUpdate([](WorksheetDataBatch &batch) { batch.setFormat(CellCoordinate(2, 2), CellFormat(CellFormatType::number, "0.000")); });
    for (CellCoordinate cell : {CellCoordinate(1, 1), CellCoordinate(2, 2)}) {
        CellEditorOverlay *editor = openEditor(f, cell, Qt::Key_1, QStringLiteral("1"));
        // Together with the opening "1" the text is "12%", which is stored as 0.12. The percent
        // format "0%" is added to (1, 1), but the existing "0.000" on (2, 2) must win.
        QTest::keyClicks(editor, QStringLiteral("2%"));
        QTest::keyClick(editor, Qt::Key_Return);
    }
    EXPECT_EQ(f.data->getCell(CellCoordinate(1, 1)), CellValue::number(0.12));
    EXPECT_EQ(f.data->getFormat(CellCoordinate(1, 1))->formatCode, QStringLiteral("0%"));
    EXPECT_EQ(f.data->getFormat(CellCoordinate(2, 2))->formatCode, QStringLiteral("0.000"));
}

TEST(InCellEditTest, RichTextSurvivesAnEditElsewhereInTheText)
{
    GridFixture f(5, 5);
    TextRunStyle bold;
    bold.fontWeight = 700;
    // The runs split the text as bold "ab" and unstyled "cd". Their joined text equals the plain
    // value, and the test checks that both still agree after the edit.
    f.data->setCellAt(CellCoordinate(1, 1), Cell{CellValue::text(QStringLiteral("abcd")), {}, {}, RichText{TextRun{QStringLiteral("ab"), bold}, TextRun{QStringLiteral("cd"), std::nullopt}}});
    CellEditorOverlay *editor = openEditor(f, CellCoordinate(1, 1));
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    f.settle();
    // F2 selects everything; End puts the caret after "d" in the field.
    editor->textController()->setSelection(4, 4);
    // With the caret collapsed at the end, "e" joins the run before it: "cd" becomes "cde" and the
    // bold "ab" is unaffected. Had everything still been selected, the letter would have replaced
    // both runs.
    QTest::keyClicks(editor, QStringLiteral("e"));
    QTest::keyClick(editor, Qt::Key_Return);
    const std::optional<RichText> runs = f.data->getRichText(CellCoordinate(1, 1));
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 2);
    EXPECT_EQ((*runs)[0].text, QStringLiteral("ab"));
    EXPECT_EQ((*runs)[0].style->fontWeight, 700);
    EXPECT_EQ((*runs)[1].text, QStringLiteral("cde"));
    EXPECT_EQ(f.data->getCell(CellCoordinate(1, 1)), CellValue::text(QStringLiteral("abcde")));

    // Ctrl+B in the editor makes the next typed characters bold.
    editor = openEditor(f, CellCoordinate(2, 2), Qt::Key_X, QStringLiteral("x"));
    editor->setFocus();
    f.settle();
    // The caret follows "x" and nothing is selected, so the toggle changes no existing text and
    // applies to what is typed next. The result is two runs, "x" and a bold "yz".
    QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("yz"));
    QTest::keyClick(editor, Qt::Key_Return);
    const std::optional<RichText> typed = f.data->getRichText(CellCoordinate(2, 2));
    ASSERT_TRUE(typed);
    ASSERT_EQ(typed->size(), 2);
    EXPECT_EQ((*typed)[1].text, QStringLiteral("yz"));
    EXPECT_EQ((*typed)[1].style->fontWeight, 700);
}

// An open edit takes over the keys that text entry needs by disabling the matching grid actions.
// Clearing that includes values is disabled, but clearing that spares them stays available.
TEST(InCellEditTest, WhileEditingClearWithValuesAndMovesAreDisabledButHomeMovesTheGrid)
{
    GridFixture f(5, 6);
    CellEditorOverlay *editor = openEditor(f, CellCoordinate(2, 2), Qt::Key_A, QStringLiteral("a"));
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(f.view->isActionEnabled(ClearCellsIntent{true, true, true}));
    EXPECT_TRUE(f.view->isActionEnabled(ClearCellsIntent{false, true, true}));
    EXPECT_FALSE(f.view->isActionEnabled(MoveSelectionIntent{1, 0, false}));
    EXPECT_FALSE(f.view->isActionEnabled(CopyCellsIntent{}));
    // Since the clearing action is disabled, the key falls through to the field and deletes the
    // opening "a", leaving an empty text in an edit that is still open.
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(f.edit.currentText(), QString()) << "Backspace reaches the text field";
    // End is not among the disabled moves: it takes the grid's focus to column 5, the last of six,
    // without committing or closing the edit.
    QTest::keyClick(editor, Qt::Key_End);
    EXPECT_EQ(f.controller.focusCell(), CellCoordinate(2, 5));
    EXPECT_TRUE(f.edit.isEditing());
    f.edit.cancelEdit();
}

TEST(FormulaEditTest, ArrowAfterEqualsInsertsTheNeighbourAndF4Cycles)
{
    GridFixture f(10, 5);
    CellEditorOverlay *editor = openEditor(f, CellCoordinate(2, 1), Qt::Key_Equal, QStringLiteral("="));
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    f.settle();
    // After "=" a reference can be inserted, so Down does not commit as it does for plain text.
    // The cell below (2, 1) is row 3, column 1 counted from zero, which is written B4.
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(f.edit.currentText(), QStringLiteral("=B4"));
    ASSERT_EQ(f.view->formulaReferenceLayer()->tokens.size(), 1);
    // The text now ends in a reference, so there is no place for another. The arrow neither
    // inserts nor commits.
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(f.edit.currentText(), QStringLiteral("=B4")) << "a second arrow does not insert again";
    QTest::keyClick(editor, Qt::Key_F4);
    EXPECT_EQ(f.edit.currentText(), QStringLiteral("=$B$4"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(f.data->getCell(CellCoordinate(2, 1)), CellValue::formula(QStringLiteral("=$B$4")));
    // The reference highlights belong to the edit and must be gone once it is committed, although
    // the cell now holds a formula with a reference.
    EXPECT_TRUE(f.view->formulaReferenceLayer()->tokens.isEmpty());
}

TEST(FormulaEditTest, APressOnACellInsertsItsReferenceAndADragMakesARange)
{
    GridFixture f(10, 5);
    CellEditorOverlay *editor = openEditor(f, CellCoordinate(0, 0), Qt::Key_Equal, QStringLiteral("="));
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    f.settle();
    // The trailing plus matters: a press on a cell inserts a reference where the formula expects
    // an operand.
    QTest::keyClicks(editor, QStringLiteral("A1+"));
    // Past the 50 pixel row header and the 24 pixel column header, two columns of 100 and four
    // rows of 24 lead to column C, row 5. The second point lies three columns and six rows in, at
    // D7.
    const QPoint c5(50 + 200 + 10, 24 + 4 * 24 + 10);
    const QPoint d7(50 + 300 + 10, 24 + 6 * 24 + 10);
    QTest::mousePress(f.view.get(), Qt::LeftButton, Qt::NoModifier, c5);
    EXPECT_EQ(f.edit.currentText(), QStringLiteral("=A1+C5"));
    // A move event has no button that changed, so the held left button is passed separately; that
    // is what makes this a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(d7), f.view->mapToGlobal(QPointF(d7)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.view.get(), &move);
    // The drag rewrites the reference just inserted, from C5 to C5:D7, and leaves "A1+" in front
    // of it alone.
    EXPECT_EQ(f.edit.currentText(), QStringLiteral("=A1+C5:D7"));
    QTest::mouseRelease(f.view.get(), Qt::LeftButton, Qt::NoModifier, d7);
    EXPECT_TRUE(f.edit.isEditing());
    EXPECT_EQ(f.controller.focusCell(), CellCoordinate(0, 0)) << "the selection stays on the edited cell";
    f.edit.cancelEdit();
}

} // namespace
} // namespace worksheet

namespace worksheet {
namespace {

// Where the caret lands when the editor first takes the focus.
TEST(EditorCaretTest, TypingEndsF2SelectsAllADoubleClickLandsUnderThePointer)
{
    // The edit is opened by a direct call with each trigger, so the caret can be checked without
    // depending on the key and mouse handling. The typed text and the tap position are passed only
    // with the trigger they belong to.
    for (const EditTrigger trigger : {EditTrigger::typing, EditTrigger::f2Key, EditTrigger::doubleTap}) {
        test::GridFixture f(5, 5);
        f.view->show();
        f.data->setCellAt(CellCoordinate(1, 1), Cell{CellValue::text(QStringLiteral("abcdefgh")), {}, {}, {}});
        f.controller.selectCell(CellCoordinate(1, 1));
        // A double click 4 pixels right of the text's start (inset 4, left
        // aligned) lands between its first characters.
        const QPointF tap(100 + 4 + 13, 12);
        ASSERT_TRUE(f.view->startIntegratedEdit(CellCoordinate(1, 1), trigger,
                                                trigger == EditTrigger::typing ? std::optional<QString>(QStringLiteral("x")) : std::nullopt,
                                                trigger == EditTrigger::doubleTap ? std::optional<QPointF>(tap) : std::nullopt));
        f.settle();
        CellEditorOverlay *editor = f.view->editorOverlay();
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        f.settle();
        RichTextEditingController *text = editor->textController();
        if (trigger == EditTrigger::typing) {
            // The typed "x" replaces the eight stored letters, so position 1 is the end of the
            // text and the next letter follows it.
            EXPECT_EQ(text->selectionStart(), 1);
            EXPECT_TRUE(text->selectionCollapsed());
        } else if (trigger == EditTrigger::f2Key) {
            EXPECT_EQ(text->selectionStart(), 0);
            EXPECT_EQ(text->selectionEnd(), 8);
        } else {
            EXPECT_TRUE(text->selectionCollapsed());
            // Glyph widths depend on the font, so the caret is checked against bounds: positions
            // 1, 2 and 3 pass, while the start of the text and anything from 4 on fail.
            EXPECT_GT(text->selectionStart(), 0);
            EXPECT_LT(text->selectionStart(), 4);
        }
        f.edit.cancelEdit();
    }
}

} // namespace
} // namespace worksheet
