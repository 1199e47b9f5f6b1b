#pragma once

#include <string>
#include <utility>
#include <vector>

// One answer of the API handler, before it is written to the connection.
struct ApiResponse {
    int status = 200;
    std::string body;
    std::string contentType;
    // In the order they were added; setHeader replaces a header of that name.
    std::vector<std::pair<std::string, std::string>> headers;

    bool hasHeader(const std::string &name) const;
    const std::string *header(const std::string &name) const;
    void setHeader(const std::string &name, const std::string &value);
    // Adds the header only when none of that name is present.
    void addHeaderIfMissing(const std::string &name, const std::string &value);

    static ApiResponse plainText(int status, std::string text);
    static ApiResponse routeNotFound() { return plainText(404, "Route not found"); }
    static ApiResponse internalServerError() { return plainText(500, "Internal Server Error"); }
};
