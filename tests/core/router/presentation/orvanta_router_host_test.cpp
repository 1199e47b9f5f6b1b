/*
 * Drives a router and its host widget with real widgets, then checks which page is on top, which
 * pages survive, and what Escape and the arrow keys reach. Navigation calls go to the router, and
 * the host is asked afterwards for the widget it shows. Page labels carry the route name and the
 * `id` parameter, so their text tells which location was built. Removed pages are deleted later,
 * so the event queue must run before a page is checked as gone. The Escape test uses
 * application-wide state and has to put it back before it ends.
 */
#include "core/router/presentation/orvanta_navigation_shortcuts_filter.h"
#include "core/router/presentation/orvanta_router_host.h"
#include "core/router/orvanta_escape_stack.h"
#include "shared/presentation/tool_window/orvanta_tool_window.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The builder captures `name` by value because the router runs it after this function has
// returned. The label text joins name and parameter: the `table` route opened with id 7 shows
// `table:7`.
RouteDefinition labelled(const QString &path, const QString &name)
{
    RouteDefinition r;
    r.path = path;
    r.name = name;
    r.builder = [name](const RouteMatch &m) {
        auto *l = new QLabel(name + u':' + m.param(QStringLiteral("id")));
        l->setObjectName(name);
        return l;
    };
    return r;
}

void processFrames()
{
    // Handlers may post further events, so several rounds are run.
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    // `processEvents` on its own does not destroy objects waiting on `deleteLater` here; asking
    // for `DeferredDelete` does. Without it a `QPointer` to a removed page would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(RouterHost, BuildsPagesKeepsThoseBeneathAndDropsLeavers)
{
    OrvantaRouter router;
    router.addRoute(labelled(QStringLiteral("/"), QStringLiteral("home")));
    ShellRouteDefinition shell;
    shell.key = QStringLiteral("entry");
    shell.routes.append(labelled(QStringLiteral("/form-data-entry"), QStringLiteral("entry")));
    // The child path has no leading slash and continues its parent's, so
    // `/form-data-entry/table/7` matches it with id 7.
    shell.routes.last().children.append(labelled(QStringLiteral("table/:id"), QStringLiteral("table")));
    int shellsBuilt = 0;
    // The shell receives the widget that holds its pages and must place it in its own frame. The
    // counter is captured by reference, to show how often a frame is made.
    shell.builder = [&](QWidget *navigator) {
        ++shellsBuilt;
        auto *frame = new QWidget();
        auto *l = new QVBoxLayout(frame);
        l->addWidget(navigator);
        return frame;
    };
    router.addShell(shell);
    // Declared after the router it points to, so it is destroyed first.
    OrvantaRouterHost host(&router);
    router.go(QStringLiteral("/"));
    // A `QPointer` becomes null when its widget is destroyed, which lets the later checks tell a
    // kept page from a rebuilt one.
    QPointer<QWidget> home = host.topPageWidget();
    ASSERT_TRUE(home);
    router.push(QStringLiteral("/form-data-entry"));
    QPointer<QWidget> entry = host.topPageWidget();
    router.push(QStringLiteral("/form-data-entry/table/7"));
    EXPECT_EQ(qobject_cast<QLabel *>(host.topPageWidget())->text(), QStringLiteral("table:7"));
    // Two locations of the same shell were pushed, yet they share one frame.
    EXPECT_EQ(shellsBuilt, 1);
    router.replace(QStringLiteral("/form-data-entry/table/8"));
    processFrames();
    EXPECT_EQ(qobject_cast<QLabel *>(host.topPageWidget())->text(), QStringLiteral("table:8"));
    EXPECT_TRUE(entry); // the screen beneath keeps its state
    router.pop();
    processFrames();
    EXPECT_EQ(host.topPageWidget(), entry.data());
    router.pop();
    processFrames();
    EXPECT_FALSE(entry);
    // Leaving the shell brings back the same home widget, not a new one. Home has no shell around
    // it, so it is both the top page and the host's current widget.
    EXPECT_EQ(host.topPageWidget(), home.data());
    EXPECT_EQ(host.currentWidget(), home.data());

    // `go` drops the pages beneath, so home is destroyed. An unmatched path still yields a page,
    // with a label that names the path.
    router.go(QStringLiteral("/missing"));
    processFrames();
    EXPECT_FALSE(home);
    EXPECT_TRUE(qobject_cast<QLabel *>(host.topPageWidget()->findChild<QLabel *>())->text().contains(QStringLiteral("/missing")));
}

// Escape through the application filter: floating windows first (the last
// shown first), then an open dialog, then the route beneath.
TEST(EscapeHandling, FloatingWindowsDialogAndRoutes)
{
    OrvantaNavigationShortcutsFilter *filter = OrvantaNavigationShortcutsFilter::install();
    OrvantaRouter router;
    router.addRoute(labelled(QStringLiteral("/"), QStringLiteral("home")));
    router.addRoute(labelled(QStringLiteral("/users"), QStringLiteral("users")));
    // The root key now points to a local router, so it has to be cleared before this test returns.
    appRootNavigatorKey() = &router;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    layout->addWidget(edit);
    auto *host = new OrvantaRouterHost(&router, &window);
    layout->addWidget(host);
    window.resize(800, 600);
    window.show();
    router.go(QStringLiteral("/"));
    router.push(QStringLiteral("/users"));

    QStringList closed;
    auto makeWindow = [&](const QString &name) {
        auto *w = new OrvantaToolWindow(&window);
        // `w` and `name` are copied because the callback outlives `makeWindow`. The callback
        // itself hides the window, so the next Escape goes to another one.
        w->setOnClose([w, name, &closed] {
            closed.append(name);
            w->hide();
        });
        w->show();
        return w;
    };
    makeWindow(QStringLiteral("first"));
    makeWindow(QStringLiteral("second"));
    processFrames();

    // `sendEvent` passes the key through the application's event filters before the target sees
    // it, so no real keyboard focus is needed.
    auto escape = [&](QWidget *target) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        processFrames();
    };
    // The focus in a text field is taken away by the same press.
    edit->setFocus();
    processFrames();
    escape(edit);
    EXPECT_EQ(closed, QStringList{QStringLiteral("second")});
    escape(&window);
    EXPECT_EQ(closed, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/users"));

    auto *dialog = new QDialog(&window);
    dialog->setModal(true);
    dialog->show();
    processFrames();
    // One press hides the dialog and leaves `/users` in place; only the next press pops the route.
    escape(dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/users"));
    escape(&window);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/"));
    escape(&window); // home: nothing happens
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/"));

    appRootNavigatorKey() = nullptr;
    // The filter and the escape stack belong to the whole process. Callbacks or entries left
    // behind would act on later tests.
    qApp->removeEventFilter(filter);
    delete filter;
    OrvantaEscapeStack::instance().setRootFallback({});
    OrvantaEscapeStack::instance().setFocusClearer({});
    OrvantaEscapeStack::instance().reset();
}

TEST(EscapeHandling, ArrowsMoveBetweenButtonsNotOutOfTextFields)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *top = new QPushButton(QStringLiteral("A"), &window);
    auto *edit = new QLineEdit(&window);
    auto *bottom = new QPushButton(QStringLiteral("B"), &window);
    layout->addWidget(top);
    layout->addWidget(edit);
    layout->addWidget(bottom);
    window.show();
    // Neighbours are found by position, so the layout must have placed the widgets first.
    processFrames();
    // The field lies between the buttons and is a valid target from either side. Nothing lies
    // above `A`, so Up gives null and does not wrap round to `B`.
    EXPECT_EQ(OrvantaNavigationShortcutsFilter::neighbourInDirection(top, Qt::Key_Down), edit);
    EXPECT_EQ(OrvantaNavigationShortcutsFilter::neighbourInDirection(bottom, Qt::Key_Up), edit);
    EXPECT_EQ(OrvantaNavigationShortcutsFilter::neighbourInDirection(top, Qt::Key_Up), nullptr);
}

} // namespace
