/*
 * Keeps Content-Type in its own field while lookups and changes treat it like any other header,
 * with names compared regardless of letter case.
 */
#include "server/http/api_response.h"

#include <strings.h>

namespace {
bool sameName(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}
} // namespace

bool ApiResponse::hasHeader(const std::string &name) const
{
    return header(name) != nullptr;
}

// The pointer leads into this response, so a later setHeader may leave it dangling.
const std::string *ApiResponse::header(const std::string &name) const
{
    // An empty contentType counts as absent.
    if (sameName(name, "Content-Type") && !contentType.empty())
        return &contentType;
    for (const auto &h : headers) {
        if (sameName(h.first, name))
            return &h.second;
    }
    return nullptr;
}

void ApiResponse::setHeader(const std::string &name, const std::string &value)
{
    if (sameName(name, "Content-Type")) {
        contentType = value;
        return;
    }
    // Drops every header of that name before appending, so a replaced header moves to the end.
    for (auto it = headers.begin(); it != headers.end();) {
        if (sameName(it->first, name))
            it = headers.erase(it);
        else
            ++it;
    }
    headers.emplace_back(name, value);
}

void ApiResponse::addHeaderIfMissing(const std::string &name, const std::string &value)
{
    if (!hasHeader(name))
        setHeader(name, value);
}

ApiResponse ApiResponse::plainText(int status, std::string text)
{
    ApiResponse r;
    r.status = status;
    r.body = std::move(text);
    r.contentType = "text/plain";
    return r;
}
