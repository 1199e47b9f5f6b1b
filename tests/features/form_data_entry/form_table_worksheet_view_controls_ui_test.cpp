// The zoom row, the frozen-headers switch and the middle-button pan of the
// table fill screen, each over a grid controller of its own.
#include "features/form_data_entry/presentation/form_table_worksheet_freeze_headers_control.h"
#include "features/form_data_entry/presentation/form_table_worksheet_middle_pan.h"
#include "features/form_data_entry/presentation/form_table_worksheet_zoom_control.h"
#include "worksheet_view/view/worksheet.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

using namespace worksheet;

namespace {

using Zoom = FormTableWorksheetZoomControl;

// Declaration order matters: the controller takes the undo manager and the control takes the
// controller, so each is built after what it points to and destroyed before it.
struct ZoomFixture {
    ZoomFixture() : controller(&undo), control(&controller) {}
    UndoManager undo;
    WorksheetController controller;
    Zoom control;
};

TEST(FormTableZoomControlTest, SliderMapsBothHalvesOnALogScale)
{
    struct Case {
        double zoom;
        double position;
    };
    // 100% sits in the middle, and each half is logarithmic by itself: 0.1 to 1 on the left, 1 to
    // 4 on the right. So 2.0, halfway from 1 to 4 by ratio, is at 0.75, and √0.1 ≈ 0.316 is at
    // 0.25.
    const Case cases[] = {{0.1, 0.0}, {1.0, 0.5}, {2.0, 0.75}, {4.0, 1.0}, {std::sqrt(0.1), 0.25}};
    for (const Case &c : cases) {
        EXPECT_NEAR(Zoom::zoomToSlider(c.zoom), c.position, 1e-9) << c.zoom;
        EXPECT_NEAR(Zoom::sliderToZoom(c.position), c.zoom, 1e-9) << c.position;
    }
    // Outside the range the position is clamped.
    EXPECT_EQ(Zoom::zoomToSlider(0.05), 0.0);
    EXPECT_EQ(Zoom::zoomToSlider(8.0), 1.0);
}

// Every edge case of the row as one table: what is done, then the zoom, the
// label, the buttons and the slider.
TEST(FormTableZoomControlTest, ButtonsSliderAndLabelFollowTheZoom)
{
    // argument is a zoom for setZoom and a slider position from 0 to 1 for moveSlider; the two
    // clicks ignore it.
    enum class Act { setZoom, clickMinus, clickPlus, moveSlider };
    struct Case {
        const char *what;
        double start;
        Act act;
        double argument;
        double zoom;
        const char *label;
        bool minusEnabled;
        bool plusEnabled;
    };
    // The buttons add or take 0.25 and stop at the limits: 0.2 − 0.25 would fall below 0.1, and
    // 3.9 + 0.25 = 4.15 would pass 4.0. The label rounds to whole percent, so 0.316 reads 32%.
    const Case cases[] = {
        {"at 4.0 «+» is off and the slider at its right end", 1.0, Act::setZoom, 4.0, 4.0, "400%", true, false},
        {"at 0.1 «−» is off and the slider at its left end", 1.0, Act::setZoom, 0.1, 0.1, "10%", false, true},
        {"«−» at 0.2 stops at 0.1", 0.2, Act::clickMinus, 0, 0.1, "10%", false, true},
        {"«+» at 3.9 stops at 4.0", 3.9, Act::clickPlus, 0, 4.0, "400%", true, false},
        {"«+» steps by a quarter", 1.0, Act::clickPlus, 0, 1.25, "125%", true, true},
        {"slider at a quarter", 1.0, Act::moveSlider, 0.25, std::sqrt(0.1), "32%", true, true},
        {"slider at three quarters", 1.0, Act::moveSlider, 0.75, 2.0, "200%", true, true},
    };
    for (const Case &c : cases) {
        ZoomFixture f;
        // The zoom is set on the controller, not through the control, so the row has to pick up
        // changes made elsewhere.
        f.controller.setZoom(c.start);
        switch (c.act) {
        case Act::setZoom:
            f.controller.setZoom(c.argument);
            break;
        case Act::clickMinus:
            f.control.zoomOutButton()->click();
            break;
        case Act::clickPlus:
            f.control.zoomInButton()->click();
            break;
        case Act::moveSlider:
            // The slider holds whole steps, so a position is scaled by kSliderSteps and rounded.
            // The tight zoom tolerance below relies on a quarter and three quarters falling on
            // whole steps.
            f.control.slider()->setValue(int(std::lround(c.argument * Zoom::kSliderSteps)));
            break;
        }
        EXPECT_NEAR(f.controller.zoom(), c.zoom, 1e-9) << c.what;
        EXPECT_EQ(f.control.percentageLabel()->text().toStdString(), c.label) << c.what;
        EXPECT_EQ(f.control.zoomOutButton()->isEnabled(), c.minusEnabled) << c.what;
        EXPECT_EQ(f.control.zoomInButton()->isEnabled(), c.plusEnabled) << c.what;
        // The expected position comes from zoomToSlider itself, whose values are pinned by the
        // mapping test above.
        EXPECT_EQ(f.control.slider()->value(), int(std::lround(Zoom::zoomToSlider(c.zoom) * Zoom::kSliderSteps)))
            << c.what;
    }
}

TEST(FormTableZoomControlTest, DisabledButtonDoesNothingAndTooltipsAreTheControls)
{
    ZoomFixture f;
    f.controller.setZoom(4.0);
    // At 4.0 the button is disabled, so the click must leave the zoom exactly where it was.
    QTest::mouseClick(f.control.zoomInButton(), Qt::LeftButton);
    EXPECT_EQ(f.controller.zoom(), 4.0);
    EXPECT_EQ(f.control.zoomOutButton()->toolTip(), QStringLiteral("Уменьшить масштаб"));
    EXPECT_EQ(f.control.zoomInButton()->toolTip(), QStringLiteral("Увеличить масштаб"));
    EXPECT_EQ(f.control.percentageLabel()->toolTip(), QStringLiteral("Масштаб таблицы. Нажмите, чтобы выбрать значение"));
    EXPECT_EQ(f.control.slider()->width(), 110);
    EXPECT_EQ(f.control.zoomInButton()->width(), 22);
}

// The preset menu opens on a click on the percentage; the current preset
// is semi-bold; a choice sets the zoom, closing it without one changes
// nothing.
TEST(FormTableZoomControlTest, PresetMenuMarksTheCurrentPresetAndSetsTheChosenOne)
{
    struct Case {
        double zoom;
        const char *bold; // none when no preset is current
    };
    // 1.2 lies between two presets: the nearest one, 125%, must not be marked.
    const Case cases[] = {{1.25, "125%"}, {1.2, nullptr}, {1.0, "100%"}, {4.0, "400%"}};
    for (const Case &c : cases) {
        ZoomFixture f;
        f.control.show();
        f.controller.setZoom(c.zoom);
        // The click has to return with the menu still open, since the next lines inspect it; a
        // menu that ran its own blocking loop would hold the test here.
        QTest::mouseClick(f.control.percentageLabel(), Qt::LeftButton);
        QMenu *menu = f.control.presetMenu();
        ASSERT_TRUE(menu) << c.zoom;
        QStringList labels, bold;
        for (QAction *action : menu->actions()) {
            labels << action->text();
            if (action->font().weight() == QFont::DemiBold)
                bold << action->text();
        }
        EXPECT_EQ(labels.join(u' ').toStdString(), "50% 75% 100% 125% 150% 200% 300% 400%");
        EXPECT_EQ(bold, c.bold ? QStringList{QString::fromUtf8(c.bold)} : QStringList{}) << c.zoom;
        menu->close();
        // The menu may go away only after the event loop has run, so this polls until presetMenu()
        // is null. The menu pointer must not be used after this point.
        QTRY_VERIFY(!f.control.presetMenu());
        EXPECT_EQ(f.controller.zoom(), c.zoom) << "closed without a choice";
    }
    ZoomFixture f;
    f.control.show();
    f.control.pickPreset();
    ASSERT_TRUE(f.control.presetMenu());
    // Actions follow the label order checked above, counted from 0, so index 5 is 200%.
    f.control.presetMenu()->actions().at(5)->trigger();
    EXPECT_EQ(f.controller.zoom(), 2.0);
    EXPECT_EQ(f.control.percentageLabel()->text(), QStringLiteral("200%"));
}

TEST(FormTableFreezeHeadersControlTest, ClickOnTheTextOrTheSwitchAsksForTheOppositeFlag)
{
    // Declared before the control, whose callback writes into this list by reference.
    QList<bool> asked;
    FormTableWorksheetFreezeHeadersControl control(true, [&asked](bool on) { asked << on; });
    // The children need their laid-out places, because the clicks below are aimed at the centres
    // of their geometry.
    control.resize(control.sizeHint());
    control.show();
    EXPECT_EQ(control.toolTip(), QStringLiteral("Фиксировать строки и столбцы заголовков при прокрутке"));
    EXPECT_EQ(control.label()->text(), QStringLiteral("Заголовки"));
    struct Case {
        const char *what;
        QWidget *target;
        bool shown;
        bool asked;
        QRgb track;
        QRgb thumb;
    };
    // The expected answer is the opposite of the flag shown. The colours belong to the shown flag
    // and are read before the click.
    const Case cases[] = {
        {"the text, while on", control.label(), true, false, 0xFF6DBD6D, 0xFFF5FFF5},
        {"the switch, while off", control.switchWidget(), false, true, 0xFFB0B0B0, 0xFFE0E0E0},
    };
    for (const Case &c : cases) {
        control.setFlag(c.shown);
        EXPECT_EQ(control.switchWidget()->trackColour().rgba(), c.track) << c.what;
        EXPECT_EQ(control.switchWidget()->thumbColour().rgba(), c.thumb) << c.what;
        // Drops whatever was recorded before the click, so the comparison below also proves that
        // one click asks exactly once.
        asked.clear();
        // Where the pointer is over it, in the row's own coordinates.
        QTest::mouseClick(&control, Qt::LeftButton, {}, c.target->geometry().center());
        EXPECT_EQ(asked, QList<bool>{c.asked}) << c.what;
    }
    // The switch takes no pointer input of its own.
    EXPECT_TRUE(control.switchWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// A grid big enough to scroll both ways, shown so that it lays out.
struct PanFixture {
    // The view comes last among the members, so it is destroyed first, while the data, controllers
    // and pan it was connected with still exist.
    PanFixture() : data(200, 40), controller(&undo), pan(&controller)
    {
        WorksheetOptions options;
        options.rowCount = 200;
        options.columnCount = 40;
        view = std::make_unique<Worksheet>(&data, &controller, &edit, options);
        view->resize(400, 300);
        view->show();
        pan.setChild(view.get());
    }
    // button is the one that changed and buttons are those held during the event, so a move passes
    // NoButton with the held set. sendEvent delivers at once, so the result can be checked on the
    // next line.
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &event);
    }
    SparseWorksheetData data;
    UndoManager undo;
    WorksheetController controller;
    EditController edit;
    FormTableWorksheetMiddlePan pan;
    std::unique_ptr<Worksheet> view;
};

TEST(FormTableWorksheetMiddlePanTest, DragFollowsThePointerClampedToTheScrollRange)
{
    PanFixture f;
    ScrollAxis *h = f.controller.horizontalScrollController();
    ScrollAxis *v = f.controller.verticalScrollController();
    // Scroll ranges exist only after layout. More than 500 px both ways keeps the one-to-one
    // steps, up to 350 and 250, clear of the clamp.
    QTRY_VERIFY(h->maxScrollExtent() > 500 && v->maxScrollExtent() > 500);
    // Other buttons start nothing.
    f.send(QEvent::MouseButtonPress, QPointF(200, 150), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(f.pan.isPanning());
    f.send(QEvent::MouseButtonRelease, QPointF(200, 150), Qt::LeftButton, Qt::NoButton);
    // Lets anything the left click queued run before the starting offsets are set.
    QApplication::processEvents();
    h->jumpTo(300);
    v->jumpTo(200);
    const Qt::CursorShape before = f.view->cursor().shape();

    f.send(QEvent::MouseButtonPress, QPointF(200, 150), Qt::MiddleButton, Qt::MiddleButton);
    ASSERT_TRUE(f.pan.isPanning());
    EXPECT_EQ(f.view->cursor().shape(), Qt::SizeAllCursor);
    struct Step {
        const char *what;
        QPointF to;
        double horizontal;
        double vertical;
    };
    const double hMax = h->maxScrollExtent(), vMax = v->maxScrollExtent();
    // The grid moves against the pointer: offset = start + press − pointer. From (300, 200) and a
    // press at (200, 150), a move to (150, 100) gives 350 and 250, and one to (230, 170) gives 270
    // and 180.
    const Step steps[] = {
        {"one to one", QPointF(150, 100), 350, 250},
        {"back the other way", QPointF(230, 170), 270, 180},
        {"past the start", QPointF(200 + 5000, 150 + 5000), 0, 0},
        {"past the end", QPointF(200 - 50000, 150 - 50000), hMax, vMax},
    };
    for (const Step &s : steps) {
        f.send(QEvent::MouseMove, s.to, Qt::NoButton, Qt::MiddleButton);
        EXPECT_DOUBLE_EQ(h->offset(), s.horizontal) << s.what;
        EXPECT_DOUBLE_EQ(v->offset(), s.vertical) << s.what;
        // The offset has to be in place right after the event; an animated scroll would lag behind
        // the hand.
        EXPECT_FALSE(h->isAnimating() || v->isAnimating()) << s.what;
    }

    f.send(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::MiddleButton, Qt::NoButton);
    EXPECT_FALSE(f.pan.isPanning());
    EXPECT_EQ(f.view->cursor().shape(), before);
    // A move after the release pans no more.
    f.send(QEvent::MouseMove, QPointF(300, 300), Qt::NoButton, Qt::NoButton);
    // Were the pan still active, the pointer at x = 300 would bring the offset down to 300 + 200 −
    // 300 = 200.
    EXPECT_DOUBLE_EQ(h->offset(), hMax);

    // A move without the middle button ends a pan.
    f.send(QEvent::MouseButtonPress, QPointF(200, 150), Qt::MiddleButton, Qt::MiddleButton);
    ASSERT_TRUE(f.pan.isPanning());
    // An empty set of held buttons means the release went unseen, so this move has to end the pan
    // instead of dragging on.
    f.send(QEvent::MouseMove, QPointF(100, 100), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(f.pan.isPanning());
    EXPECT_DOUBLE_EQ(h->offset(), hMax);
}

TEST(FormTableWorksheetMiddlePanTest, NoPanBeforeTheGridHasScrollPositions)
{
    UndoManager undo;
    WorksheetController controller(&undo);
    QWidget child;
    child.resize(200, 200);
    FormTableWorksheetMiddlePan pan(&controller);
    pan.setChild(&child);
    // No Worksheet is built on this controller, so its axes have no position; this is the
    // precondition of the test.
    ASSERT_FALSE(controller.horizontalScrollController()->hasPosition());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), child.mapToGlobal(QPointF(50, 50)), Qt::MiddleButton,
                      Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(&child, &press);
    EXPECT_FALSE(pan.isPanning());
    // The press must be left alone entirely: no pan state and no pan cursor stuck on the child.
    EXPECT_NE(child.cursor().shape(), Qt::SizeAllCursor);
}

} // namespace
