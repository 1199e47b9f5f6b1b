/*
 * Exercises the router without any widgets: locations are matched against a small route table and
 * the resulting stack of entries and pages is inspected. The fixture builds that table and a
 * global redirect that acts as a login gate, switched by one flag. The tests then navigate with
 * go, push, replace and pop, and read back the location, the page names or the page ids. Later
 * ones cover return values, guards that can refuse a pop, and the location parser on its own.
 */
#include "core/router/orvanta_router.h"

#include <gtest/gtest.h>

namespace {

RouteDefinition route(const QString &path, const QString &name, QList<RouteDefinition> children = {})
{
    RouteDefinition r;
    r.path = path;
    r.name = name;
    r.children = std::move(children);
    return r;
}

// Writes one string per root entry so a whole stack can be compared at once. A plain entry gives
// its page name; a shell holding two pages gives "formEntry[formDataEntry,formTableFill]"; a page
// without a match shows as "?".
QStringList stackNames(const OrvantaRouter &router)
{
    QStringList names;
    for (const RouterEntry &e : router.entries()) {
        QStringList inner;
        for (const RouterPage &p : e.pages)
            inner.append(p.match.found() ? p.match.name : QStringLiteral("?"));
        names.append(e.shellKey.isEmpty() ? inner.join(u',') : e.shellKey + u'[' + inner.join(u',') + u']');
    }
    return names;
}

// A small table shaped like the program's: plain routes, a redirect, and a
// shell holding a screen and its child route.
class RouterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _router.addRoute(route(QStringLiteral("/"), QStringLiteral("home")));
        _router.addRoute(route(QStringLiteral("/users"), QStringLiteral("users")));
        _router.addRoute(route(QStringLiteral("/app-user-login"), QStringLiteral("login")));
        _router.addRoute(route(QStringLiteral("/summary-reports/table/:summaryReportId/:tableId"), QStringLiteral("summaryTable")));
        _router.addRoute(route(QStringLiteral("/summary-reports/:summaryReportId/forms"), QStringLiteral("summaryForms")));
        RouteDefinition old = route(QStringLiteral("/indicators/by-summary"), QString());
        old.redirect = [](const RouteMatch &) { return std::optional<QString>(QStringLiteral("/indicators/output")); };
        _router.addRoute(old);
        _router.addRoute(route(QStringLiteral("/indicators/output"), QStringLiteral("indicatorsOutput")));
        ShellRouteDefinition shell;
        shell.key = QStringLiteral("formEntry");
        // The child path has no leading slash and continues its parent's, so the full location is
        // "/form-data-entry/table/3/4".
        shell.routes.append(route(QStringLiteral("/form-data-entry"), QStringLiteral("formDataEntry"),
                                  {route(QStringLiteral("table/:hospitalId/:tableId"), QStringLiteral("formTableFill"))}));
        _router.addShell(shell);
        // The flag is read when the redirect runs, so flipping it changes nothing until the next
        // navigation or refresh(). The login path is exempt from the first branch, otherwise the
        // gate would redirect to itself without end.
        _router.setGlobalRedirect([this](const RouteMatch &m) -> std::optional<QString> {
            // The target is encoded whole because it may carry its own query: "/users?tab=2"
            // becomes from=%2Fusers%3Ftab%3D2 and comes back intact as a single value.
            if (_loginRequired && m.location.path != QStringLiteral("/app-user-login"))
                return QStringLiteral("/app-user-login?from=") + encodeUriComponent(m.location.toString());
            if (!_loginRequired && m.location.path == QStringLiteral("/app-user-login")) {
                const QString from = m.query(QStringLiteral("from"));
                return from.isEmpty() ? QStringLiteral("/") : from;
            }
            return std::nullopt;
        });
    }

    OrvantaRouter _router;
    bool _loginRequired = false;
};

TEST_F(RouterTest, ParametersQueryAndNotFound)
{
    _router.go(QStringLiteral("/summary-reports/table/12/345?return=calculated-forms"));
    const RouterPage *top = _router.topPage();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->match.name, QStringLiteral("summaryTable"));
    EXPECT_EQ(top->match.param(QStringLiteral("summaryReportId")), QStringLiteral("12"));
    EXPECT_EQ(top->match.intParam(QStringLiteral("tableId")), 345);
    EXPECT_EQ(top->match.query(QStringLiteral("return")), QStringLiteral("calculated-forms"));

    const RouteMatch forms = _router.match(QStringLiteral("/summary-reports/7/forms"));
    EXPECT_EQ(forms.name, QStringLiteral("summaryForms"));
    EXPECT_EQ(forms.param(QStringLiteral("summaryReportId")), QStringLiteral("7"));

    const RouteMatch child = _router.match(QStringLiteral("/form-data-entry/table/3/4"));
    EXPECT_EQ(child.name, QStringLiteral("formTableFill"));
    EXPECT_EQ(child.shellKey, QStringLiteral("formEntry"));

    EXPECT_FALSE(_router.match(QStringLiteral("/nowhere")).found());
    // A parameter accepts any text, so "x" still matches the route; only the conversion to a
    // number yields nothing.
    EXPECT_FALSE(_router.match(QStringLiteral("/summary-reports/x/forms")).intParam(QStringLiteral("summaryReportId")).has_value());
    // An empty segment does not satisfy a parameter.
    EXPECT_FALSE(_router.match(QStringLiteral("/summary-reports//forms")).found());
}

TEST_F(RouterTest, PageIdentityFollowsParametersAndQuery)
{
    // The key depends on the parameters and the query as well as the route, so the same table
    // opened with another query counts as a different page.
    const QString a = _router.match(QStringLiteral("/summary-reports/table/1/2")).pageKey;
    const QString b = _router.match(QStringLiteral("/summary-reports/table/1/2?return=calculated-forms")).pageKey;
    const QString c = _router.match(QStringLiteral("/summary-reports/table/1/3")).pageKey;
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a, _router.match(QStringLiteral("/summary-reports/table/1/2")).pageKey);
}

TEST_F(RouterTest, RedirectsAndLoginGateWithRefresh)
{
    _router.go(QStringLiteral("/indicators/by-summary"));
    EXPECT_EQ(_router.currentLocation(), QStringLiteral("/indicators/output"));

    _router.push(QStringLiteral("/summary-reports/5/forms"));
    _loginRequired = true;
    // Refreshing runs the gate again on the current location. The two entries collapse into the
    // login page alone, which remembers where the user was.
    _router.refresh();
    EXPECT_EQ(_router.currentLocation(), QStringLiteral("/app-user-login?from=%2Fsummary-reports%2F5%2Fforms"));
    EXPECT_EQ(_router.topPage()->match.query(QStringLiteral("from")), QStringLiteral("/summary-reports/5/forms"));
    EXPECT_EQ(_router.entries().size(), 1);

    // Navigating while the gate is closed lands on login again, and the new target replaces the
    // remembered one instead of nesting inside it.
    _router.go(QStringLiteral("/users?tab=2"));
    EXPECT_EQ(_router.topPage()->match.query(QStringLiteral("from")), QStringLiteral("/users?tab=2"));

    _loginRequired = false;
    _router.refresh();
    EXPECT_EQ(_router.currentLocation(), QStringLiteral("/users?tab=2"));
    // With no remembered target, an open gate sends the login page to "/".
    _router.go(QStringLiteral("/app-user-login"));
    EXPECT_EQ(_router.currentLocation(), QStringLiteral("/"));
}

TEST_F(RouterTest, RedirectLoopEndsOnNotFound)
{
    RouteDefinition a = route(QStringLiteral("/a"), QStringLiteral("a"));
    a.redirect = [](const RouteMatch &) { return std::optional<QString>(QStringLiteral("/b")); };
    RouteDefinition b = route(QStringLiteral("/b"), QStringLiteral("b"));
    b.redirect = [](const RouteMatch &) { return std::optional<QString>(QStringLiteral("/a")); };
    _router.addRoute(a);
    _router.addRoute(b);
    // The two redirects point at each other, so the router has to give up following them; it still
    // leaves a page on top, one without a match.
    _router.go(QStringLiteral("/a"));
    EXPECT_FALSE(_router.topPage()->match.found());
}

TEST_F(RouterTest, ShellKeepsItsOwnStackAndPopReturnsToTheRightPage)
{
    _router.go(QStringLiteral("/"));
    _router.push(QStringLiteral("/form-data-entry"));
    QVariant returned;
    // This location belongs to the shell already on top, so the page joins the shell's own stack
    // and the root keeps two entries. The callback receives the value given to pop().
    _router.push(QStringLiteral("/form-data-entry/table/3/4"), [&](const QVariant &v) { returned = v; });
    EXPECT_EQ(stackNames(_router), (QStringList{QStringLiteral("home"), QStringLiteral("formEntry[formDataEntry,formTableFill]")}));

    // Moving to the adjacent table replaces the page inside the shell and
    // keeps the caller waiting for the return value.
    const quint64 before = _router.topPage()->id;
    _router.replace(QStringLiteral("/form-data-entry/table/3/5"));
    EXPECT_NE(_router.topPage()->id, before);
    EXPECT_EQ(_router.topPage()->match.param(QStringLiteral("tableId")), QStringLiteral("5"));
    EXPECT_EQ(stackNames(_router).size(), 2);

    // The value reaches the callback passed when table 4 was pushed, although table 5 is the page
    // being popped.
    EXPECT_TRUE(_router.pop(QVariant(42)));
    EXPECT_EQ(returned.toInt(), 42);
    EXPECT_EQ(_router.currentLocation(), QStringLiteral("/form-data-entry"));

    // A page outside the shell goes on the root stack above it.
    _router.push(QStringLiteral("/users"));
    EXPECT_EQ(stackNames(_router).last(), QStringLiteral("users"));
    EXPECT_TRUE(_router.pop());
    // The first pop removed users; this one takes the shell's only remaining page, so the shell
    // entry goes with it and home shows. A third pop is refused because home is the last page.
    EXPECT_TRUE(_router.pop());
    EXPECT_EQ(_router.currentLocation(), QStringLiteral("/"));
    EXPECT_FALSE(_router.pop());
    EXPECT_EQ(_router.entries().size(), 1);
}

TEST_F(RouterTest, PopGuardsAndShellPopKeepFirstPage)
{
    _router.go(QStringLiteral("/"));
    _router.push(QStringLiteral("/form-data-entry"));
    _router.push(QStringLiteral("/form-data-entry/table/1/1"));
    bool allow = false;
    // The guard belongs to this page's id and is asked at each attempt, both through maybePop()
    // and through the shell variant.
    _router.setPopGuard(_router.topPage()->id, [&] { return allow; });
    EXPECT_FALSE(_router.maybePop());
    EXPECT_FALSE(_router.maybePopInShell(QStringLiteral("formEntry")));
    allow = true;
    EXPECT_TRUE(_router.maybePopInShell(QStringLiteral("formEntry")));
    // Unlike pop(), the shell variant stays inside the shell: its first page is kept even though
    // home lies below.
    EXPECT_FALSE(_router.maybePopInShell(QStringLiteral("formEntry")));
    EXPECT_EQ(_router.currentLocation(), QStringLiteral("/form-data-entry"));

    int popped = 0;
    QObject::connect(&_router, &OrvantaRouter::pagePopped, [&](quint64) { ++popped; });
    // go() discards the old stack and reports each page that leaves: home and formDataEntry make
    // two. The table page went before the signal was connected.
    _router.go(QStringLiteral("/users"));
    EXPECT_EQ(popped, 2);
}

// A first page is never popped, but its guard hears the request.
TEST_F(RouterTest, GuardOfAFirstPageIsAskedAndThePageStays)
{
    _router.go(QStringLiteral("/users"));
    int asked = 0;
    _router.setPopGuard(_router.topPage()->id, [&] {
        ++asked;
        return true;
    });
    // The guard agrees, yet the result is false, since nothing lies below this page.
    EXPECT_FALSE(_router.maybePop());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(_router.currentLocation(), QStringLiteral("/users"));
}

TEST(RouteLocation, ParseAndEncode)
{
    // The trailing slash is dropped from the path, and "from" is split off before it is decoded,
    // so its inner "?" and "=" stay part of the value. The bytes D1 8F are UTF-8 for "я".
    const RouteLocation loc = RouteLocation::parse(QStringLiteral("/a/b/?x=1&from=%2Fq%3Fk%3D%D1%8F&flag"));
    EXPECT_EQ(loc.path, QStringLiteral("/a/b"));
    EXPECT_EQ(loc.queryValue(QStringLiteral("x")), QStringLiteral("1"));
    EXPECT_EQ(loc.queryValue(QStringLiteral("from")), QStringLiteral("/q?k=я"));
    EXPECT_TRUE(loc.hasQuery());
    EXPECT_EQ(RouteLocation::parse(QString()).path, QStringLiteral("/"));
    EXPECT_EQ(encodeUriComponent(QStringLiteral("/a?b=c d")), QStringLiteral("%2Fa%3Fb%3Dc%20d"));
    // Letters outside ASCII are escaped byte by byte in UTF-8, while these punctuation marks pass
    // unchanged.
    EXPECT_EQ(encodeUriComponent(QStringLiteral("я-_.!~*'()")), QStringLiteral("%D1%8F-_.!~*'()"));
}

} // namespace
