#pragma once

#include "core/router/route_location.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
struct RouteDefinition;

// What a location resolved to: the route (none for a location that matches
// no route), its path parameters and the page identity.
struct RouteMatch {
    const RouteDefinition *route = nullptr;
    QString name;
    RouteLocation location;
    QMap<QString, QString> params;
    // Pages with equal keys are the same page (a replace keeps the screen).
    QString pageKey;
    // The shell route whose own stack holds the page; empty for the root stack.
    QString shellKey;
    // Set by the host while the page is built: the widget that will hold the
    // page. A builder that makes the page its child spares the host a
    // reparenting, in which the application's style sheet styles the page's
    // whole tree once more, widget by widget.
    QWidget *pageParent = nullptr;

    bool found() const { return route != nullptr; }
    QString param(const QString &name) const { return params.value(name); }
    QString query(const QString &name) const { return location.queryValue(name); }
    // A path parameter read as a decimal integer; none when it is not one.
    std::optional<qint64> intParam(const QString &name) const;
};

// One route of the table. Paths are absolute ("/users") or, for children,
// relative to the parent ("table/:hospitalId/:tableId"); ":name" matches one
// non-empty segment.
struct RouteDefinition {
    QString path;
    QString name;
    // Builds the screen; the host owns the widget while the page is on a stack.
    std::function<QWidget *(const RouteMatch &)> builder;
    // A route-level redirect: a target location or none.
    std::function<std::optional<QString>(const RouteMatch &)> redirect;
    // The page identity; default: route name (or pattern) and location.
    std::function<QString(const RouteMatch &)> pageKey;
    bool noTransition = false;
    QList<RouteDefinition> children;
};

// A shell route: its routes live on a stack of their own, inside one screen
// built around that stack ("navigator"), and share what the shell provides.
struct ShellRouteDefinition {
    QString key;
    // Wraps the shell's navigator widget; none shows the navigator alone.
    std::function<QWidget *(QWidget *navigator)> builder;
    QList<RouteDefinition> routes;
};

// Pages of the root stack; a shell entry holds the pages of its own stack.
struct RouterPage {
    quint64 id = 0;
    RouteMatch match;
};

struct RouterEntry {
    quint64 id = 0;
    QString shellKey;
    QList<RouterPage> pages; // one page unless shellKey is set
};

// The program's router: path patterns with parameters, query, a global
// redirect re-run on every refresh (session changes), push/replace/pop and
// shell routes with their own stack. Screens are built by the widget host
// (OrvantaRouterHost); the engine itself is pure Qt Core and holds only
// route matches.
class OrvantaRouter : public QObject {
    Q_OBJECT
public:
    using GlobalRedirect = std::function<std::optional<QString>(const RouteMatch &)>;
    using ResultHandler = std::function<void(const QVariant &)>;

    explicit OrvantaRouter(QObject *parent = nullptr);
    ~OrvantaRouter() override;

    void addRoute(RouteDefinition route);
    void addShell(ShellRouteDefinition shell);
    void setGlobalRedirect(GlobalRedirect redirect);
    // Where the router's warnings go (a redirect loop); the program's logger
    // once the context holds the router, Qt's warning output before.
    using WarningSink = std::function<void(const QString &)>;
    void setWarningSink(WarningSink sink);
    const ShellRouteDefinition *shell(const QString &key) const;
    // Every route's whole pattern ("/summary-reports/:summaryReportId/forms"),
    // in the order locations are matched against them.
    QStringList patterns() const;

    // Resolves a location through the redirects without navigating.
    RouteMatch resolve(const QString &location) const;
    // Matches a location against the table only (no redirects).
    RouteMatch match(const QString &location) const;

    // Replaces the whole stack with the location's page.
    void go(const QString &location);
    // Puts the location's page on top; onResult receives what pop hands back.
    void push(const QString &location, ResultHandler onResult = {});
    // Replaces the top page (inside the shell when the top is the same shell).
    void replace(const QString &location);
    // Removes the top page (the shell's own top first); the first page is
    // never popped. Answers whether a page was removed.
    bool pop(const QVariant &result = {});
    // pop, unless the top page's guard refuses. The guard of a first page
    // is asked too (the page stays either way).
    bool maybePop(const QVariant &result = {});
    // Pops inside one shell only; its first page stays.
    bool maybePopInShell(const QString &shellKey, const QVariant &result = {});
    bool canPop() const;
    // Re-runs the redirects on the current location (a session or mode change).
    void refresh();

    // A guard asked by maybePop; answering false keeps the page.
    void setPopGuard(quint64 pageId, std::function<bool()> guard);

    const QList<RouterEntry> &entries() const { return _entries; }
    // The top page, or none before the first navigation.
    const RouterPage *topPage() const;
    QString currentLocation() const;

signals:
    // The stack changed (pages added, removed or replaced).
    void changed();
    void pagePopped(quint64 pageId);

private:
    struct Compiled;
    RouteMatch matchInternal(const RouteLocation &location) const;
    RouterPage makePage(const RouteMatch &match);
    void compile(const RouteDefinition &def, const QString &prefix, const QString &shellKey);
    void finishPop(RouterPage page, const QVariant &result);

    std::vector<std::unique_ptr<RouteDefinition>> _owned;
    WarningSink _warningSink;
    std::vector<std::unique_ptr<Compiled>> _compiled;
    QList<ShellRouteDefinition> _shells;
    GlobalRedirect _globalRedirect;
    QList<RouterEntry> _entries;
    QMap<quint64, ResultHandler> _resultHandlers;
    QMap<quint64, std::function<bool()>> _popGuards;
    quint64 _nextId = 1;
};
