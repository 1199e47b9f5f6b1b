/*
 * Turns location strings into pages and keeps them as a stack of entries, each holding one or more
 * pages. Route trees are flattened into a list of patterns at registration; go, push and replace
 * resolve a location against that list, following redirects, and then change the stack. Pages
 * pushed within the same shell share an entry, others get an entry of their own. Result handlers
 * and pop guards are kept by page id, so each way of removing a page must also clear them and emit
 * pagePopped.
 */
#include "core/router/orvanta_router.h"


#include <QSet>

// One full pattern of the flattened route tree. def points into a definition held by _owned, whose
// unique_ptr keeps its address fixed while more routes are added.
struct OrvantaRouter::Compiled {
    QStringList segments;
    const RouteDefinition *def = nullptr;
    QString shellKey;
    QString pattern;
};

namespace {

// Empty parts are dropped, so "/a//b/" equals "/a/b" and "/" has no segments.
QStringList splitPath(const QString &path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

// A child path with a leading slash is absolute and ignores its parent: "/years" with ":id" gives
// "/years/:id", with "/help" it gives "/help".
QString joinPattern(const QString &prefix, const QString &path)
{
    if (path.startsWith(u'/'))
        return path;
    QString base = prefix;
    if (!base.endsWith(u'/'))
        base += u'/';
    return base + path;
}

constexpr int kMaxRedirects = 16;

} // namespace

// Accepts plain ASCII digits only; a missing or empty parameter gives nullopt.
std::optional<qint64> RouteMatch::intParam(const QString &name) const
{
    const QString text = params.value(name);
    if (text.isEmpty())
        return std::nullopt;
    // toLongLong alone would also take a sign or surrounding spaces, such as "-5".
    for (const QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9')
            return std::nullopt;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    // A run of digits too large for qint64 ends here as nullopt.
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

OrvantaRouter::OrvantaRouter(QObject *parent) : QObject(parent) {}

OrvantaRouter::~OrvantaRouter() = default;

// Adds the route before its children, and children inherit the shell key. This order matters,
// since matchInternal takes the first pattern that fits.
void OrvantaRouter::compile(const RouteDefinition &def, const QString &prefix, const QString &shellKey)
{
    const QString pattern = joinPattern(prefix, def.path);
    auto c = std::make_unique<Compiled>();
    c->segments = splitPath(pattern);
    c->def = &def;
    c->shellKey = shellKey;
    c->pattern = pattern;
    _compiled.push_back(std::move(c));
    for (const RouteDefinition &child : def.children)
        compile(child, pattern, shellKey);
}

void OrvantaRouter::addRoute(RouteDefinition route)
{
    _owned.push_back(std::make_unique<RouteDefinition>(std::move(route)));
    compile(*_owned.back(), QStringLiteral("/"), QString());
}

void OrvantaRouter::addShell(ShellRouteDefinition shell)
{
    const QString key = shell.key;
    for (RouteDefinition &r : shell.routes) {
        _owned.push_back(std::make_unique<RouteDefinition>(std::move(r)));
        compile(*_owned.back(), QStringLiteral("/"), key);
    }
    // The definitions have been moved into _owned, so only empty husks are left to drop.
    shell.routes.clear();
    _shells.append(std::move(shell));
}

void OrvantaRouter::setWarningSink(WarningSink sink)
{
    _warningSink = std::move(sink);
}

// Applies from the next resolve on; a page already shown is checked again only by refresh.
void OrvantaRouter::setGlobalRedirect(GlobalRedirect redirect)
{
    _globalRedirect = std::move(redirect);
}

// The pointer leads into _shells and must not be kept across a later addShell.
const ShellRouteDefinition *OrvantaRouter::shell(const QString &key) const
{
    for (const ShellRouteDefinition &s : _shells)
        if (s.key == key)
            return &s;
    return nullptr;
}

QStringList OrvantaRouter::patterns() const
{
    QStringList out;
    for (const auto &c : _compiled)
        out << c->pattern;
    return out;
}

// Tries the patterns in registration order and returns the first fit. A literal route such as
// "/a/new" must therefore be registered before "/a/:id", which would otherwise take it with id =
// "new".
RouteMatch OrvantaRouter::matchInternal(const RouteLocation &location) const
{
    RouteMatch m;
    m.location = location;
    const QStringList segments = splitPath(location.path);
    for (const auto &c : _compiled) {
        if (c->segments.size() != segments.size())
            continue;
        QMap<QString, QString> params;
        bool ok = true;
        for (qsizetype i = 0; i < segments.size() && ok; ++i) {
            const QString &p = c->segments.at(i);
            // A parameter segment accepts any text and stores it decoded; literal segments are
            // compared as they stand, without decoding.
            if (p.startsWith(u':'))
                params.insert(p.mid(1), decodeUriComponent(segments.at(i)));
            else
                ok = p == segments.at(i);
        }
        if (!ok)
            continue;
        m.route = c->def;
        m.name = c->def->name;
        m.params = params;
        m.shellKey = c->shellKey;
        const QString id = c->def->name.isEmpty() ? c->pattern : c->def->name;
        // The route's own pageKey function sees the match with everything but the key filled in.
        // The default key includes the location, so "/a/1" and "/a/2" get different keys.
        m.pageKey = c->def->pageKey ? c->def->pageKey(m) : id + u'|' + location.toString();
        return m;
    }
    m.pageKey = QStringLiteral("not-found|") + location.toString();
    return m;
}

RouteMatch OrvantaRouter::match(const QString &location) const
{
    return matchInternal(RouteLocation::parse(location));
}

// Matches, asks the global redirect and then the route's own, and starts over with each new
// target. With kMaxRedirects at 16, a chain of 15 redirects still resolves; a longer one, or a
// return to a location already seen, ends as a not-found match for the original location.
RouteMatch OrvantaRouter::resolve(const QString &location) const
{
    QString current = location;
    QSet<QString> seen;
    for (int i = 0; i < kMaxRedirects; ++i) {
        const RouteMatch m = match(current);
        const QString normal = m.location.toString();
        if (seen.contains(normal))
            break;
        seen.insert(normal);
        if (_globalRedirect) {
            // Targets are compared in normalised form, so a redirect to the current location
            // counts as no redirect instead of a loop.
            if (auto target = _globalRedirect(m); target && RouteLocation::parse(*target).toString() != normal) {
                current = *target;
                continue;
            }
        }
        if (m.route && m.route->redirect) {
            if (auto target = m.route->redirect(m); target && RouteLocation::parse(*target).toString() != normal) {
                current = *target;
                continue;
            }
        }
        return m;
    }
    const QString warning = QStringLiteral("Цикл перенаправлений: ") + location;
    if (_warningSink)
        _warningSink(warning);
    else
        qWarning("%s", qUtf8Printable(warning));
    // No route is set, so the page shows as not found under the address first asked for.
    RouteMatch loop;
    loop.location = RouteLocation::parse(location);
    loop.pageKey = QStringLiteral("not-found|") + loop.location.toString();
    return loop;
}

RouterPage OrvantaRouter::makePage(const RouteMatch &match)
{
    RouterPage p;
    p.id = _nextId++;
    p.match = match;
    return p;
}

// Replaces the whole stack with a single page. Callers waiting on a push get no result: their
// handlers are removed without being called.
void OrvantaRouter::go(const QString &location)
{
    const RouteMatch m = resolve(location);
    // The new stack is in place before any signal goes out, so listeners see the new state.
    QList<RouterEntry> old = std::move(_entries);
    _entries.clear();
    RouterEntry e;
    e.id = _nextId++;
    e.shellKey = m.shellKey;
    e.pages.append(makePage(m));
    _entries.append(e);
    // Pages that left the stack are gone for good: forget their handlers.
    for (const RouterEntry &oe : old)
        for (const RouterPage &p : oe.pages) {
            _resultHandlers.remove(p.id);
            _popGuards.remove(p.id);
            emit pagePopped(p.id);
        }
    emit changed();
}

void OrvantaRouter::push(const QString &location, ResultHandler onResult)
{
    const RouteMatch m = resolve(location);
    RouterPage page = makePage(m);
    if (onResult)
        _resultHandlers.insert(page.id, std::move(onResult));
    // Only the top entry is considered: a shell page pushed over a page of another shell, or of
    // none, starts a new entry even if its shell already lies further down.
    if (!m.shellKey.isEmpty() && !_entries.isEmpty() && _entries.last().shellKey == m.shellKey) {
        _entries.last().pages.append(page);
    } else {
        RouterEntry e;
        e.id = _nextId++;
        e.shellKey = m.shellKey;
        e.pages.append(page);
        _entries.append(e);
    }
    emit changed();
}

void OrvantaRouter::replace(const QString &location)
{
    if (_entries.isEmpty()) {
        go(location);
        return;
    }
    const RouteMatch m = resolve(location);
    RouterEntry &top = _entries.last();
    // A copy, because its id is still needed after the slot in the stack is overwritten.
    RouterPage old = top.pages.last();
    RouterPage page = makePage(m);
    // The replaced page's waiting caller now waits for its successor.
    if (auto it = _resultHandlers.find(old.id); it != _resultHandlers.end()) {
        _resultHandlers.insert(page.id, it.value());
        _resultHandlers.erase(it);
    }
    // Unlike the result handler, the guard is not passed on; the new page must set its own.
    _popGuards.remove(old.id);
    // Within the same shell only the top page changes and the pages beneath it stay.
    if (!m.shellKey.isEmpty() && top.shellKey == m.shellKey) {
        top.pages.last() = page;
    } else {
        RouterEntry e;
        e.id = _nextId++;
        e.shellKey = m.shellKey;
        e.pages.append(page);
        // Leaving the shell discards the whole entry, so the pages beneath the top go too, their
        // handlers uncalled.
        for (const RouterPage &p : top.pages)
            if (p.id != old.id) {
                _resultHandlers.remove(p.id);
                _popGuards.remove(p.id);
                emit pagePopped(p.id);
            }
        _entries.last() = e;
    }
    emit pagePopped(old.id);
    emit changed();
}

// True for one entry with two pages as well as for two entries of one page; the very last page
// always stays.
bool OrvantaRouter::canPop() const
{
    if (_entries.isEmpty())
        return false;
    return _entries.last().pages.size() > 1 || _entries.size() > 1;
}

// Expects the page to be off the stack already. The handler runs last, after both signals, so it
// can navigate from the finished state.
void OrvantaRouter::finishPop(RouterPage page, const QVariant &result)
{
    ResultHandler handler = _resultHandlers.take(page.id);
    _popGuards.remove(page.id);
    emit pagePopped(page.id);
    emit changed();
    if (handler)
        handler(result);
}

// Does not ask the pop guard; maybePop is the variant that does.
bool OrvantaRouter::pop(const QVariant &result)
{
    if (!canPop())
        return false;
    RouterEntry &top = _entries.last();
    RouterPage page;
    if (top.pages.size() > 1) {
        page = top.pages.takeLast();
    } else {
        page = top.pages.last();
        _entries.removeLast();
    }
    finishPop(page, result);
    return true;
}

bool OrvantaRouter::maybePop(const QVariant &result)
{
    if (!canPop()) {
        // The first page is never popped, yet a page that guards itself
        // still hears the request: it may go back by other means.
        if (const RouterPage *top = topPage())
            if (auto guard = _popGuards.value(top->id))
                guard();
        return false;
    }
    const quint64 id = _entries.last().pages.last().id;
    // A guard answering false keeps the page; a page without one is popped straight away.
    if (auto guard = _popGuards.value(id); guard && !guard())
        return false;
    return pop(result);
}

// Pops inside the topmost entry of the given shell, even when entries of other shells lie above
// it.
bool OrvantaRouter::maybePopInShell(const QString &shellKey, const QVariant &result)
{
    for (qsizetype i = _entries.size() - 1; i >= 0; --i) {
        RouterEntry &e = _entries[i];
        if (e.shellKey != shellKey)
            continue;
        // The shell's first page is not popped here, and entries of the same shell further down
        // are not tried.
        if (e.pages.size() < 2)
            return false;
        const quint64 id = e.pages.last().id;
        if (auto guard = _popGuards.value(id); guard && !guard())
            return false;
        RouterPage page = e.pages.takeLast();
        finishPop(page, result);
        return true;
    }
    return false;
}

// Runs the redirects again for the top page, for use when their answers may have changed. If the
// location now differs, go drops the whole stack; otherwise nothing changes and no signal is sent.
void OrvantaRouter::refresh()
{
    const RouterPage *top = topPage();
    if (!top)
        return;
    const QString current = top->match.location.toString();
    const RouteMatch m = resolve(current);
    if (m.location.toString() != current)
        go(m.location.toString());
}

// An empty guard removes the one set before.
void OrvantaRouter::setPopGuard(quint64 pageId, std::function<bool()> guard)
{
    if (guard)
        _popGuards.insert(pageId, std::move(guard));
    else
        _popGuards.remove(pageId);
}

// The pointer leads into _entries, so it holds only until the stack next changes.
const RouterPage *OrvantaRouter::topPage() const
{
    if (_entries.isEmpty() || _entries.last().pages.isEmpty())
        return nullptr;
    return &_entries.last().pages.last();
}

QString OrvantaRouter::currentLocation() const
{
    const RouterPage *top = topPage();
    return top ? top->match.location.toString() : QString();
}
