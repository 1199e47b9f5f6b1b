#pragma once

#include "server/http/api_response.h"

#include <QString>
#include <optional>
#include <string>

// The web client's directory: <appRoot>/<webRoot> when it holds index.html,
// else build/web of a source tree found above the application root.
std::optional<QString> resolveServerWebRootDirectory(const QString &appRoot, const QString &webRoot);

// The built-in page for "/" when no web client is deployed.
ApiResponse serverRootFallbackResponse();

// Answers what neither the API nor a file of the web client answered.
class ServerFallbackHandler {
public:
    explicit ServerFallbackHandler(std::optional<QString> webDirectory) : _webDirectory(std::move(webDirectory)) {}
    // `path` without its leading "/".
    ApiResponse handle(const std::string &path) const;

private:
    std::optional<QString> _webDirectory;
};

ServerFallbackHandler createServerFallbackHandler(std::optional<QString> webDirectory);

// Files below one directory, never a listing and never a file outside it
// (symbolic links included): resolution goes through the canonical path.
class StaticFileHandler {
public:
    explicit StaticFileHandler(const QString &directory);
    // None when there is no such file (the fallback answers then).
    std::optional<ApiResponse> handle(const std::string &decodedPath) const;

    static std::string contentTypeFor(const QString &fileName);

private:
    std::optional<QString> insideFile(const QString &candidate) const;

    QString _root; // canonical
};
