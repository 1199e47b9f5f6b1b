/*
 * Registers routes as pre-split patterns and finds the one that takes a request. Patterns and
 * request paths go through the same splitter, so matching is a comparison segment by segment. A
 * lookup first strips the table's prefix, then scans the groups and their routes in order, and the
 * first fit wins. The token stage's question whether a path is public runs over the same routes,
 * so guards are declared in one place.
 */
#include "server/http/api_router.h"

#include <optional>

// The pieces are views into the caller's text, which must outlive them. "/a//b/" gives "a", "",
// "b", ""; an empty path gives one empty segment.
std::vector<std::string_view> splitPathSegments(std::string_view path)
{
    std::vector<std::string_view> out;
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            out.push_back(path.substr(start));
            break;
        }
        out.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

ApiRouter &ApiRouter::get(const std::string &pattern, RouteGuard guard, ApiRouteHandler handler)
{
    return add("GET", pattern, guard, std::move(handler));
}

ApiRouter &ApiRouter::post(const std::string &pattern, RouteGuard guard, ApiRouteHandler handler)
{
    return add("POST", pattern, guard, std::move(handler));
}

ApiRouter &ApiRouter::put(const std::string &pattern, RouteGuard guard, ApiRouteHandler handler)
{
    return add("PUT", pattern, guard, std::move(handler));
}

ApiRouter &ApiRouter::patch(const std::string &pattern, RouteGuard guard, ApiRouteHandler handler)
{
    return add("PATCH", pattern, guard, std::move(handler));
}

ApiRouter &ApiRouter::del(const std::string &pattern, RouteGuard guard, ApiRouteHandler handler)
{
    return add("DELETE", pattern, guard, std::move(handler));
}

ApiRouter &ApiRouter::add(const std::string &method, const std::string &pattern, RouteGuard guard,
                          ApiRouteHandler handler)
{
    Route r;
    r.method = method;
    r.pattern = pattern;
    // Copied into owned strings, because the views would dangle once the pattern is gone.
    for (std::string_view s : splitPathSegments(pattern))
        r.segments.emplace_back(s);
    r.guard = guard;
    r.handler = std::move(handler);
    _routes.push_back(std::move(r));
    return *this;
}

namespace {

// The segments of a path below the prefix; none when the path is not below it.
std::optional<std::vector<std::string_view>> segmentsBelow(const std::string &prefix, std::string_view path)
{
    // The size test comes first so that path[prefix.size()] exists. With the prefix "/api/v1",
    // both "/api/v1" and "/api/v10/x" are refused, while "/api/v1/" yields one empty segment.
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0 || path[prefix.size()] != '/')
        return std::nullopt;
    path.remove_prefix(prefix.size());
    return splitPathSegments(path);
}

// Whether the route's pattern takes the segments; its parameters into params.
bool patternTakes(const ApiRouter::Route &route, const std::vector<std::string_view> &segments,
                  std::vector<std::pair<std::string, std::string>> *params)
{
    if (route.segments.size() != segments.size())
        return false;
    for (size_t i = 0; i < segments.size(); ++i) {
        const std::string &p = route.segments[i];
        // "<>" is too short to name a parameter and is compared as literal text.
        if (p.size() > 2 && p.front() == '<' && p.back() == '>') {
            if (segments[i].empty())
                return false;
            if (params)
                params->emplace_back(p.substr(1, p.size() - 2), std::string(segments[i]));
        } else if (p != segments[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

ApiRouteTable::Match ApiRouteTable::match(const std::string &method, const std::string &path) const
{
    Match m;
    const auto segments = segmentsBelow(_prefix, path);
    if (!segments)
        return m;
    const bool head = method == "HEAD";
    for (const ApiRouter &group : _groups) {
        for (const ApiRouter::Route &route : group.routes()) {
            if (route.method != method && !(head && route.method == "GET"))
                continue;
            // Fresh for each route, since a pattern that fails at a later segment may already have
            // stored parameters.
            std::vector<std::pair<std::string, std::string>> params;
            if (patternTakes(route, *segments, &params)) {
                // Borrowed from the table, so the match must not outlive it.
                m.route = &route;
                m.params = std::move(params);
                return m;
            }
        }
    }
    return m;
}

bool ApiRouteTable::isPublicPath(const std::string &normalizedPath) const
{
    const std::string path = "/" + normalizedPath; // the segments view into it
    const auto segments = segmentsBelow(_prefix, path);
    if (!segments)
        return false;
    for (const ApiRouter &group : _groups) {
        for (const ApiRouter::Route &route : group.routes()) {
            // Null params: only the yes or no matters here, so no parameter text is copied.
            if (route.guard == RouteGuard::publicRoute && patternTakes(route, *segments, nullptr))
                return true;
        }
    }
    return false;
}

std::vector<ApiRouteTable::Listed> ApiRouteTable::listRoutes() const
{
    std::vector<Listed> out;
    for (const ApiRouter &group : _groups)
        for (const ApiRouter::Route &route : group.routes()) {
            std::string path = route.pattern;
            // Matching ignores a pattern's leading "/", so "forms" and "/forms" are the same route
            // and are listed alike.
            if (!path.empty() && path.front() != '/')
                path.insert(path.begin(), '/');
            out.push_back(Listed{route.method, _prefix + path, route.guard});
        }
    return out;
}
