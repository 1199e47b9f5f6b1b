/*
 * Sends synthetic mouse and touch input to a shown grid and checks what each gesture leaves
 * behind: the edit requested, the edit open, the selection, a column's width and calls for the
 * on-screen keyboard. The first test walks a table, building a new grid and a new fake keyboard
 * for every row, so no selection or edit carries over. The style hints belong to the whole
 * application, so one guard object overrides them for the test and puts them back. The second test
 * moves the fake keyboard's rectangle and follows the view through its queued reaction and its
 * timer to the scroll offset.
 */
#include "grid_fixture.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace worksheet {
namespace {

using test::GridFixture;

// An on-screen keyboard the test raises and lowers by hand.
class FakeKeyboard : public OnScreenKeyboard {
public:
    // Notes which widget holds the focus at the moment of the call, so a test can tell that the
    // focus had moved before the keyboard was asked up, not merely at some time.
    void show() override
    {
        ++shown;
        focusAtShow = view ? view->focusWidget() : nullptr;
    }
    QRectF rectangle() const override { return _rectangle; }
    // The new rectangle is stored before the signal goes out, so a slot that calls rectangle()
    // reads the new value.
    void setRectangle(const QRectF &rectangle)
    {
        _rectangle = rectangle;
        emit rectangleChanged();
    }

    // Borrowed from the test; while it is null, show() records no focus widget.
    QWidget *view = nullptr;
    int shown = 0;
    QWidget *focusAtShow = nullptr;

private:
    QRectF _rectangle;
};

// The two style hints the touch paths read, for the length of a test: a
// second tap counts as a double tap however slowly the test runs, and a
// finger is held for a long press only where a case asks for it.
class TouchTimings {
public:
    // The initialisers read the current hints before the body changes one. 600000 ms is ten
    // minutes, so a finger that stays down in a slow run does not become a long press by accident.
    TouchTimings() : _doubleClick(hints()->mouseDoubleClickInterval()), _pressAndHold(hints()->mousePressAndHoldInterval())
    {
        hints()->setMousePressAndHoldInterval(600000);
    }
    // Being a destructor, it also runs when an ASSERT leaves the test early, so later tests get
    // the application's own intervals back.
    ~TouchTimings()
    {
        hints()->setMouseDoubleClickInterval(_doubleClick);
        hints()->setMousePressAndHoldInterval(_pressAndHold);
    }
    static QStyleHints *hints() { return QGuiApplication::styleHints(); }

private:
    int _doubleClick;
    int _pressAndHold;
};

enum class Gesture { mouseDoubleClick, fingerTap, fingerDoubleTap, fingerLongPress };

// One gesture and its expected outcome. An empty requested, editing or selectedAfter is itself
// checked and means "none"; an empty columnBWidth means the width is not looked at.
struct RoutingCase {
    const char *what;
    bool touchMode;
    Gesture gesture;
    QPoint at;
    std::optional<CellRange> selectedBefore;
    bool editingBefore; // an edit of B2 is open
    std::optional<CellCoordinate> requested; // editCellRequested
    std::optional<CellCoordinate> editing;
    std::optional<CellRange> selectedAfter;
    std::optional<double> columnBWidth;
    bool keyboard; // the hidden field took the focus and the keyboard was asked up
};

// Row and column count from zero, so at(1, 1) is B2.
CellRange at(int row, int column) { return CellRange::single(CellCoordinate(row, column)); }

// Headers 50 × 24, rows 24, columns 100: B2 spans x 150..250, y 48..72, the
// fill handle's box the 10 pixels around its bottom-right corner.
const RoutingCase kRoutingCases[] = {
    {"mouse: a plain cell opens its edit", false, Gesture::mouseDoubleClick, QPoint(170, 60), {}, false, CellCoordinate(1, 1),
     CellCoordinate(1, 1), at(1, 1), {}, false},
    {"mouse: the fill handle's corner of the selected cell opens its edit", false, Gesture::mouseDoubleClick, QPoint(245, 68), at(1, 1),
     false, CellCoordinate(1, 1), CellCoordinate(1, 1), at(1, 1), {}, false},
    {"mouse: the selection border jumps to the data edge and opens nothing", false, Gesture::mouseDoubleClick, QPoint(200, 50), at(1, 1),
     false, {}, {}, at(0, 1), {}, false},
    {"mouse: a column resize handle auto-fits and opens nothing", false, Gesture::mouseDoubleClick, QPoint(248, 12), at(1, 1), false, {}, {},
     at(1, 1), 20, false},
    {"mouse: a row header opens the focus cell's edit, which the press after it commits", false, Gesture::mouseDoubleClick, QPoint(20, 60),
     {}, false, CellCoordinate(1, 7), {}, CellRange(1, 0, 1, 7), {}, false},
    {"touch mode, mouse: a cell opens its edit without the keyboard", true, Gesture::mouseDoubleClick, QPoint(170, 60), {}, false,
     CellCoordinate(1, 1), CellCoordinate(1, 1), at(1, 1), {}, false},
    {"finger: a tap selects the cell", true, Gesture::fingerTap, QPoint(170, 60), {}, false, {}, {}, at(1, 1), {}, false},
    {"finger: a double tap opens the cell's edit and brings the keyboard up", true, Gesture::fingerDoubleTap, QPoint(270, 84), {}, false,
     CellCoordinate(2, 2), CellCoordinate(2, 2), at(2, 2), {}, true},
    {"finger: a double tap on the wide touch border edits the cell under it", true, Gesture::fingerDoubleTap, QPoint(200, 80), at(1, 1),
     false, CellCoordinate(2, 1), CellCoordinate(2, 1), at(2, 1), {}, true},
    {"finger: a double tap on a column resize handle auto-fits and opens nothing", true, Gesture::fingerDoubleTap, QPoint(248, 12),
     at(1, 1), false, {}, {}, at(1, 1), 20, false},
    {"finger: a long press is no tap", true, Gesture::fingerLongPress, QPoint(170, 60), {}, false, {}, {}, {}, {}, false},
    {"finger: a tap inside the open editor is left to the editor", true, Gesture::fingerTap, QPoint(170, 60), at(1, 1), true, {},
     CellCoordinate(1, 1), at(1, 1), {}, false},
    {"finger: a double tap while an edit is open is two taps", true, Gesture::fingerDoubleTap, QPoint(270, 84), at(1, 1), true, {}, {},
     at(2, 2), {}, false},
};

TEST(PointerRoutingTest, DoubleClicksDoubleTapsAndLongPressesByWhatTheyHit)
{
    const TouchTimings timings;
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    for (const RoutingCase &c : kRoutingCases) {
        WorksheetOptions options;
        options.touchMode = c.touchMode;
        GridFixture f(20, 8, options);
        FakeKeyboard keyboard;
        keyboard.view = f.view.get();
        f.view->setOnScreenKeyboard(&keyboard);
        f.view->show();
        // The double click goes to the window handle, which needs a window that is really on
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.view.get())) << c.what;
        if (c.selectedBefore)
            f.controller.selection()->selectRange(*c.selectedBefore);
        if (c.editingBefore) {
            ASSERT_TRUE(f.view->startIntegratedEdit(CellCoordinate(1, 1), EditTrigger::f2Key)) << c.what;
        }
        f.settle();
        // Connected only after the setup has opened its edit and settled, so what is recorded here
        // comes from the gesture alone.
        std::optional<CellCoordinate> requested;
        QObject::connect(f.view.get(), &Worksheet::editCellRequested, [&](CellCoordinate cell) { requested = cell; });

        QWidget *view = f.view.get();
        // Each touchEvent() object sends its event when it is destroyed at the end of the
        // statement, so press and release arrive as two events.
        auto tap = [&] {
            QTest::touchEvent(view, device.get()).press(0, c.at);
            QTest::touchEvent(view, device.get()).release(0, c.at);
        };
        switch (c.gesture) {
        case Gesture::mouseDoubleClick:
            QTest::mouseDClick(view->windowHandle(), Qt::LeftButton, Qt::NoModifier, c.at);
            break;
        case Gesture::fingerTap:
            tap();
            break;
        case Gesture::fingerDoubleTap:
            // The wide interval stays set for the following cases as well; each of them taps on a
            // view of its own.
            TouchTimings::hints()->setMouseDoubleClickInterval(600000);
            tap();
            tap();
            break;
        case Gesture::fingerLongPress:
            // The hint must be short before the press, and the release must wait until the timer
            // has run out; a release before that would be a tap. Afterwards the long interval
            // returns for the next cases.
            TouchTimings::hints()->setMousePressAndHoldInterval(1);
            QTest::touchEvent(view, device.get()).press(0, c.at);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !f.view->longPressTimer().isActive(); })) << c.what;
            QTest::touchEvent(view, device.get()).release(0, c.at);
            TouchTimings::hints()->setMousePressAndHoldInterval(600000);
            break;
        }
        f.settle();

        EXPECT_EQ(requested, c.requested) << c.what;
        EXPECT_EQ(f.edit.isEditing() ? f.edit.editingCell() : std::nullopt, c.editing) << c.what;
        // An edit the setup opened has the f2Key trigger, and then no request is expected. Only an
        // edit that the gesture itself asked for is checked for doubleTap.
        if (c.editing && c.requested) {
            EXPECT_EQ(f.edit.trigger(), EditTrigger::doubleTap) << c.what;
        }
        EXPECT_EQ(f.controller.selectedRange(), c.selectedAfter) << c.what;
        // Columns start 100 wide, so a width of 20 shows that the auto-fit took place.
        if (c.columnBWidth) {
            EXPECT_DOUBLE_EQ(f.view->layoutSolver()->getColumnWidth(1), *c.columnBWidth) << c.what;
        }
        EXPECT_EQ(keyboard.shown > 0, c.keyboard) << c.what;
        if (c.keyboard) {
            EXPECT_EQ(keyboard.focusAtShow, f.view->keyboardTrigger()) << c.what;
        }
        if (f.edit.isEditing())
            f.edit.cancelEdit();
    }
}

// Row 8 lies at content y 192..216 and is visible before the keyboard rises, so a scroll can come
// only from the recentring, not from bringing the cell into view.
TEST(OnScreenKeyboardTest, ComingUpDuringAnEditCentresTheCellAHundredMillisecondsLaterAndGoingDownDoesNot)
{
    GridFixture f(200, 8);
    FakeKeyboard keyboard;
    f.view->setOnScreenKeyboard(&keyboard);
    f.view->show();
    f.settle();
    ScrollAxis *vertical = f.controller.verticalScrollController();
    // The keyboard covers the lower 120 of the view's 300 pixels.
    const QRectF up(0, 180, 460, 120);
    // Delivers just the calls queued for the view. Timers do not fire here, so the recentring
    // timer can be examined while it is still running.
    auto lookAtKeyboard = [&] { QCoreApplication::sendPostedEvents(f.view.get(), QEvent::MetaCall); };

    keyboard.setRectangle(up);
    lookAtKeyboard();
    EXPECT_FALSE(f.view->recentreTimer().isActive()) << "without an edit nothing follows the keyboard";
    // Lowered again, so that the next rectangle is once more a keyboard coming up.
    keyboard.setRectangle(QRectF());
    lookAtKeyboard();

    f.controller.selectCell(CellCoordinate(8, 1));
    ASSERT_TRUE(f.view->startIntegratedEdit(CellCoordinate(8, 1), EditTrigger::f2Key));
    f.settle();
    ASSERT_EQ(vertical->offset(), 0.0) << "row 8 is in view already";
    keyboard.setRectangle(up);
    lookAtKeyboard();
    ASSERT_TRUE(f.view->recentreTimer().isActive());
    EXPECT_EQ(f.view->recentreTimer().interval(), 100);
    // Nothing moves until the timer fires. The offset awaited next is 204 − 156 / 2 = 126, where
    // 156 is 300 − 24 for the header − 120 for the keyboard.
    EXPECT_EQ(vertical->offset(), 0.0);
    // Row 8's middle (204) comes to the middle of the 156 pixels between
    // the header band and the keyboard.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(vertical->offset() - 126) < 0.5; })) << vertical->offset();

    // Moved away from the recentred offset, so that a second recentring would show as a change
    // from 0.
    vertical->jumpTo(0);
    keyboard.setRectangle(QRectF());
    lookAtKeyboard();
    EXPECT_FALSE(f.view->recentreTimer().isActive()) << "a keyboard going down moves nothing";
    EXPECT_EQ(vertical->offset(), 0.0);
    f.edit.cancelEdit();
}

} // namespace
} // namespace worksheet
