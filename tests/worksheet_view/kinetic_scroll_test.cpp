// Kinetic scrolling of a finger's drag in touch mode: the physics on its own,
// then the grid driven through its scroller with input of known timing.
#include "grid_fixture.h"

#include <QScroller>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace worksheet {
namespace {

TEST(SuppressibleBouncingPhysicsTest, SuppressionAndFrozenLinesDecideWhatScrolls)
{
    ScrollSuppressor suppressor;
    const SuppressibleBouncingPhysics physics(&suppressor);
    struct Case {
        const char *what;
        bool suppressed;
        FreezeConfig freeze;
        double drag;              // applyPhysicsToUserOffset(10)
        bool fling;               // allowsBallistic
        double refusedVertical;   // applyBoundaryConditions at −30 (past the start)
        double refusedHorizontal; // the same on the other axis
        double refusedPastEnd;    // at 530 over a minimum of 0 (past the end)
    };
    const Case cases[] = {
        {"nothing frozen: both start edges bounce", false, {0, 0}, 10, true, 0, 0, 0},
        {"two frozen rows: the vertical start is refused", false, {2, 0}, 10, true, -30, 0, 0},
        {"a frozen column: the horizontal start is refused", false, {0, 1}, 10, true, 0, -30, 0},
        {"suppressed: no drag, no fling", true, {0, 0}, 0, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        suppressor.suppressed = c.suppressed;
        suppressor.freezeConfig = c.freeze;
        EXPECT_EQ(physics.applyPhysicsToUserOffset(10), c.drag) << c.what;
        EXPECT_EQ(physics.allowsBallistic(), c.fling) << c.what;
        EXPECT_EQ(physics.applyBoundaryConditions(Qt::Vertical, 0, -30), c.refusedVertical) << c.what;
        EXPECT_EQ(physics.applyBoundaryConditions(Qt::Horizontal, 0, -30), c.refusedHorizontal) << c.what;
        EXPECT_EQ(physics.applyBoundaryConditions(Qt::Vertical, 0, 530), c.refusedPastEnd) << c.what;
    }
}

// A shown grid in touch mode, big enough to scroll both ways; the scroller
// is fed with timestamps of the test's own choosing.
struct KineticFixture {
    explicit KineticFixture(FreezeConfig freeze = {})
    {
        WorksheetOptions options;
        options.touchMode = true;
        options.freezeConfig = freeze;
        grid = std::make_unique<test::GridFixture>(300, 60, options, QSize(460, 300));
        grid->view->show();
    }
    ScrollAxis *h() { return grid->controller.horizontalScrollController(); }
    ScrollAxis *v() { return grid->controller.verticalScrollController(); }
    QScroller *scroller() { return grid->view->kineticScroller(); }
    // A finger put down and moved from one point to another in steps of
    // stepMs; false when the scroller refused to start. The scroller takes
    // the drag in on its animation ticks.
    bool drag(QPointF from, QPointF to, qint64 stepMs)
    {
        scroller()->handleInput(QScroller::InputPress, from, _clock);
        // The press does not consume the input; a prepared scroll waits.
        const bool taken = scroller()->state() == QScroller::Pressed;
        constexpr int steps = 8;
        for (int i = 1; i <= steps; ++i)
            scroller()->handleInput(QScroller::InputMove, from + (to - from) * (double(i) / steps), _clock += stepMs);
        _last = to;
        return taken;
    }
    void release() { scroller()->handleInput(QScroller::InputRelease, _last, _clock += 8); }
    std::unique_ptr<test::GridFixture> grid;
    qint64 _clock = 1000;
    QPointF _last;
};

TEST(KineticScrollTest, AQuickSwipeFlingsOnAfterTheRelease)
{
    KineticFixture f;
    QTRY_VERIFY(f.v()->maxScrollExtent() > 2000);
    ASSERT_TRUE(f.drag(QPointF(200, 260), QPointF(200, 60), 8));
    QTRY_VERIFY(f.v()->offset() > 100); // the drag itself scrolls
    f.release();
    const double atRelease = f.v()->offset();
    EXPECT_EQ(f.scroller()->state(), QScroller::Scrolling) << "a fling runs";
    QTRY_VERIFY(f.v()->offset() > atRelease + 50);
    QTRY_COMPARE_WITH_TIMEOUT(f.scroller()->state(), QScroller::Inactive, 15000);
    EXPECT_EQ(f.grid->view->overshoot(), QPointF());
}

TEST(KineticScrollTest, AFingerOnTheCellsDragsTheGrid)
{
    KineticFixture f;
    QTRY_VERIFY(f.v()->maxScrollExtent() > 2000);
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QWidget *view = f.grid->view.get();
    QTest::touchEvent(view, device.get()).press(0, QPoint(200, 260));
    for (int y = 240; y >= 60; y -= 20) {
        QTest::touchEvent(view, device.get()).move(0, QPoint(200, y));
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(f.v()->offset() > 100);
    QTest::touchEvent(view, device.get()).release(0, QPoint(200, 60));
    EXPECT_FALSE(f.grid->controller.hasSelection()) << "a drag is no tap";
    QTRY_COMPARE_WITH_TIMEOUT(f.scroller()->state(), QScroller::Inactive, 15000);
}

// Pulled past the end, the content bounces back; at the start, an axis with
// frozen lines refuses the pull while the other one bounces.
TEST(KineticScrollTest, PastTheEndsTheContentBouncesSaveAtTheStartOfAFrozenAxis)
{
    struct Case {
        const char *what;
        FreezeConfig freeze;
        bool atEnd;
        QPointF pull; // finger movement
        bool bouncesHorizontally;
        bool bouncesVertically;
    };
    const Case cases[] = {
        {"past the end, nothing frozen", {}, true, QPointF(0, -200), false, true},
        {"past the end, two frozen rows", {2, 0}, true, QPointF(0, -200), false, true},
        {"past the start, nothing frozen", {}, false, QPointF(200, 200), true, true},
        {"past the start, two frozen rows", {2, 0}, false, QPointF(200, 200), true, false},
    };
    for (const Case &c : cases) {
        KineticFixture f(c.freeze);
        QTRY_VERIFY(f.v()->maxScrollExtent() > 2000);
        if (c.atEnd)
            f.v()->jumpTo(f.v()->maxScrollExtent());
        const QPointF from(230, 150);
        // A slow pull, held at its end.
        ASSERT_TRUE(f.drag(from, from + c.pull, 120)) << c.what;
        const auto view = f.grid->view.get();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return c.bouncesVertically ? view->overshoot().y() != 0 : view->overshoot().x() != 0;
        })) << c.what;
        const QPointF overshoot = view->overshoot();
        EXPECT_EQ(overshoot.x() != 0, c.bouncesHorizontally) << c.what << " " << overshoot.x();
        EXPECT_EQ(overshoot.y() != 0, c.bouncesVertically) << c.what << " " << overshoot.y();
        EXPECT_DOUBLE_EQ(f.v()->offset(), c.atEnd ? f.v()->maxScrollExtent() : 0.0) << c.what;
        f.release();
        QTRY_COMPARE_WITH_TIMEOUT(f.scroller()->state(), QScroller::Inactive, 15000);
        EXPECT_EQ(f.grid->view->overshoot(), QPointF()) << c.what;
    }
}

TEST(KineticScrollTest, WhileSuppressedADragDoesNotScrollAndAFlingStops)
{
    KineticFixture f;
    QTRY_VERIFY(f.v()->maxScrollExtent() > 2000);
    f.grid->view->setScrollSuppressed(true);
    EXPECT_FALSE(f.drag(QPointF(200, 260), QPointF(200, 60), 8)) << "the scroller is refused";
    f.release();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.v()->offset(), 0.0);
    EXPECT_EQ(f.scroller()->state(), QScroller::Inactive);

    // A fling under way stops when the scrolling is suppressed.
    f.grid->view->setScrollSuppressed(false);
    ASSERT_TRUE(f.drag(QPointF(200, 260), QPointF(200, 60), 8));
    QTRY_VERIFY(f.v()->offset() > 100);
    f.release();
    ASSERT_EQ(f.scroller()->state(), QScroller::Scrolling);
    f.grid->view->setScrollSuppressed(true);
    EXPECT_EQ(f.scroller()->state(), QScroller::Inactive);
    const double stopped = f.v()->offset();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.v()->offset(), stopped);

    // A finger on a header drags the selection: the grid holds the scrolling
    // until it is let go.
    f.grid->view->setScrollSuppressed(false);
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QTest::touchEvent(f.grid->view.get(), device.get()).press(0, QPoint(200, 10));
    EXPECT_TRUE(f.grid->view->scrollSuppressor().suppressed);
    QTest::touchEvent(f.grid->view.get(), device.get()).move(0, QPoint(400, 10));
    EXPECT_EQ(f.scroller()->state(), QScroller::Inactive);
    QTest::touchEvent(f.grid->view.get(), device.get()).release(0, QPoint(400, 10));
    EXPECT_FALSE(f.grid->view->scrollSuppressor().suppressed);
}

} // namespace
} // namespace worksheet
