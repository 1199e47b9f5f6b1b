#include "client/presentation/startup_progress_view.h"
#include "support/ui_wait.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *watched) : QObject(watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Longer than any first frame takes, however loaded the machine.
constexpr int kLongDelayMs = 600000;

struct ShownView {
    StartupProgressView view;
    QLabel *label = view.findChild<QLabel *>(QStringLiteral("startupMessage"));
    QProgressBar *bar = view.findChild<QProgressBar *>(QStringLiteral("startupProgressBar"));
    PaintCounter *labelPaints = new PaintCounter(label);
    PaintCounter *barPaints = new PaintCounter(bar);

    explicit ShownView(int barDelayMs = StartupProgressView::defaultBarDelayMs)
        : view(QStringLiteral("Подождите, открывается база данных…"), nullptr, barDelayMs)
    {
        view.resize(800, 600);
    }
};

// A short wait paints the text alone: the bar, whose stripes start an
// animation and the painter's helper threads, is not painted in the first
// frame, and the text stands where it stands beside a bar.
TEST(StartupProgressViewTest, TheFirstFramePaintsTheTextWithoutTheBarInItsPlace)
{
    ShownView shown(kLongDelayMs);
    shown.view.show();
    ASSERT_TRUE(waitUntil([&] { return shown.labelPaints->paints > 0; }));
    EXPECT_FALSE(shown.bar->isVisible());
    EXPECT_EQ(shown.barPaints->paints, 0);

    ShownView withBar(kLongDelayMs);
    withBar.bar->show();
    withBar.view.show();
    ASSERT_TRUE(waitUntil([&] { return withBar.barPaints->paints > 0; }));
    EXPECT_EQ(shown.label->geometry(), withBar.label->geometry());
    EXPECT_EQ(shown.bar->geometry(), withBar.bar->geometry());
}

// A longer wait shows the bar in the place kept for it, nothing moving.
TEST(StartupProgressViewTest, ALongerWaitShowsTheBarWithoutMovingTheText)
{
    ShownView shown;
    shown.view.show();
    const QRect label = shown.label->geometry();
    const QRect place = shown.bar->geometry();
    EXPECT_FALSE(place.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return shown.bar->isVisible() && shown.barPaints->paints > 0; }));
    EXPECT_EQ(shown.label->geometry(), label);
    EXPECT_EQ(shown.bar->geometry(), place);
}

// A view hidden and shown again (the shell's waiting view between two
// waits) starts a new wait: its bar hides and waits again.
TEST(StartupProgressViewTest, EachNewWaitHidesTheBarUntilItsOwnDelay)
{
    ShownView shown;
    shown.view.show();
    ASSERT_TRUE(waitUntil([&] { return shown.bar->isVisible(); }));
    shown.view.hide();
    shown.view.show();
    EXPECT_FALSE(shown.bar->isVisible());
    ASSERT_TRUE(waitUntil([&] { return shown.bar->isVisible(); }));
}

} // namespace
