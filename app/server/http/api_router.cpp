#include "server/http/api_router.h"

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
    for (std::string_view s : splitPathSegments(pattern))
        r.segments.emplace_back(s);
    r.guard = guard;
    r.handler = std::move(handler);
    _routes.push_back(std::move(r));
    return *this;
}

ApiRouteTable::Match ApiRouteTable::match(const std::string &method, const std::string &path) const
{
    Match m;
    std::string_view rest(path);
    if (rest.size() <= _prefix.size() || rest.compare(0, _prefix.size(), _prefix) != 0 || rest[_prefix.size()] != '/')
        return m;
    rest.remove_prefix(_prefix.size());
    const std::vector<std::string_view> segments = splitPathSegments(rest);
    const bool head = method == "HEAD";

    for (const ApiRouter &group : _groups) {
        for (const ApiRouter::Route &route : group.routes()) {
            if (route.method != method && !(head && route.method == "GET"))
                continue;
            if (route.segments.size() != segments.size())
                continue;
            bool ok = true;
            std::vector<std::pair<std::string, std::string>> params;
            for (size_t i = 0; i < segments.size() && ok; ++i) {
                const std::string &p = route.segments[i];
                if (p.size() > 2 && p.front() == '<' && p.back() == '>') {
                    if (segments[i].empty())
                        ok = false;
                    else
                        params.emplace_back(p.substr(1, p.size() - 2), std::string(segments[i]));
                } else if (p != segments[i]) {
                    ok = false;
                }
            }
            if (ok) {
                m.route = &route;
                m.params = std::move(params);
                return m;
            }
        }
    }
    return m;
}
