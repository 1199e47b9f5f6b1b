/*
 * Drives the process-wide escape stack through its free functions and checks who answers an Escape
 * press. The newest registered handler goes first; with none registered, the press falls to a
 * navigator passed with it, then to the root fallback, then to the root router. A press is only
 * queued, so the tests run the event loop with endFrame() before they look at the outcome.
 * Handlers write into a log kept by the fixture, and its order is the result. The key map test
 * stands apart and uses no stack.
 */
#include "core/router/orvanta_escape_stack.h"
#include "core/router/orvanta_navigation_shortcuts.h"
#include "core/router/orvanta_router.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class EscapeStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stack is one instance shared by all tests, so handlers left by an earlier one are
        // dropped before the counters are wired in.
        stack().reset();
        stack().setFocusClearer([this] { ++focusCleared; });
        stack().setRootFallback([this] { log.append(QStringLiteral("root")); });
    }
    void TearDown() override
    {
        // The callbacks capture the fixture, which is destroyed after each test; left in the
        // shared stack they would point at a dead object.
        stack().reset();
        stack().setFocusClearer({});
        stack().setRootFallback({});
    }
    static OrvantaEscapeStack &stack() { return OrvantaEscapeStack::instance(); }
    static void endFrame() { QCoreApplication::processEvents(); }

    QStringList log;
    int focusCleared = 0;
    // Only the addresses of these two are used, as owner keys for registering and unregistering.
    int toolWindow = 0;
    int violations = 0;
};

TEST_F(EscapeStackTest, ClosesTheLastRegisteredThenGoesBack)
{
    registerOrvantaEscapeOverlayDismisser(&toolWindow, [this] {
        log.append(QStringLiteral("tool"));
        // The handler removes its own registration while it is being run, so the stack must allow
        // changes during the call.
        unregisterOrvantaEscapeOverlayDismisser(&toolWindow);
    });
    registerOrvantaEscapeOverlayDismisser(&violations, [this] {
        log.append(QStringLiteral("violations"));
        unregisterOrvantaEscapeOverlayDismisser(&violations);
    });
    // Three presses meet two handlers: the first two take one each, the third finds the stack
    // empty and reaches the fallback. Focus is cleared on all three, handled or not.
    for (int i = 0; i < 3; ++i) {
        queueOrvantaEscapePop();
        endFrame();
    }
    EXPECT_EQ(log, (QStringList{"violations", "tool", "root"}));
    EXPECT_EQ(focusCleared, 3);
}

TEST_F(EscapeStackTest, ReRegisteringMovesToTopAndPressesOfOneFrameActOnce)
{
    registerOrvantaEscapeOverlayDismisser(&toolWindow, [this] { log.append(QStringLiteral("tool")); });
    registerOrvantaEscapeOverlayDismisser(&violations, [this] { log.append(QStringLiteral("violations")); });
    // The same key as the first call, so the entry moves above violations instead of becoming a
    // third.
    registerOrvantaEscapeOverlayDismisser(&toolWindow, [this] { log.append(QStringLiteral("tool")); });
    EXPECT_EQ(stack().size(), 2);
    queueOrvantaEscapePop();
    queueOrvantaEscapePop();
    EXPECT_TRUE(stack().isQueued());
    endFrame();
    // The handler stays registered; the window it closes unregisters it.
    EXPECT_EQ(log, QStringList{"tool"});
    EXPECT_EQ(stack().size(), 2);
    unregisterOrvantaEscapeOverlayDismisser(&toolWindow);
    unregisterOrvantaEscapeOverlayDismisser(&toolWindow); // not there: nothing happens
    EXPECT_EQ(stack().size(), 1);
}

TEST_F(EscapeStackTest, GivenNavigatorAndRootRouter)
{
    QString popped;
    queueOrvantaEscapePop([&] { popped = QStringLiteral("shell"); });
    endFrame();
    EXPECT_EQ(popped, QStringLiteral("shell"));
    EXPECT_TRUE(log.isEmpty());

    // Without a fallback the root router pops; its first page never goes.
    stack().setRootFallback({});
    OrvantaRouter router;
    RouteDefinition home;
    home.path = QStringLiteral("/");
    home.name = QStringLiteral("home");
    RouteDefinition users;
    users.path = QStringLiteral("/users");
    users.name = QStringLiteral("users");
    router.addRoute(home);
    router.addRoute(users);
    router.go(QStringLiteral("/"));
    router.push(QStringLiteral("/users"));
    // The router is local to this test while the key is global, so the key must be null again
    // before the test returns.
    appRootNavigatorKey() = &router;
    queueOrvantaEscapePop();
    endFrame();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/"));
    queueOrvantaEscapePop();
    endFrame();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/"));
    appRootNavigatorKey() = nullptr;
}

TEST(NavigationShortcuts, KeyMap)
{
    using I = OrvantaNavigationIntent;
    EXPECT_EQ(orvantaNavigationIntentFor(Qt::Key_Escape, Qt::NoModifier), I::escapePop);
    // Qt reports the keypad's Enter with KeypadModifier and Shift+Tab as Backtab with Shift, so
    // these modifiers must not hide the binding, whereas Shift+Escape gives no intent.
    EXPECT_EQ(orvantaNavigationIntentFor(Qt::Key_Enter, Qt::KeypadModifier), I::activate);
    EXPECT_EQ(orvantaNavigationIntentFor(Qt::Key_Up, Qt::ControlModifier), I::scrollLineUp);
    EXPECT_EQ(orvantaNavigationIntentFor(Qt::Key_Backtab, Qt::ShiftModifier), I::focusPrevious);
    EXPECT_FALSE(orvantaNavigationIntentFor(Qt::Key_Escape, Qt::ShiftModifier).has_value());
    EXPECT_FALSE(orvantaNavigationIntentFor(Qt::Key_A, Qt::NoModifier).has_value());
    // A new map on every call, with Escape bound to the program's handling.
    int escapes = 0;
    for (const OrvantaShortcut &s : orvantaNavigationShortcuts())
        if (s.intent == I::escapePop)
            ++escapes;
    EXPECT_EQ(escapes, 1);
    EXPECT_TRUE(isDirectionalFocusIntent(I::focusLeft));
    EXPECT_FALSE(isDirectionalFocusIntent(I::scrollPageDown));
}

} // namespace
