#pragma once

#include <QString>

#include <exception>
#include <optional>

// Whether a failure means the server is out of reach (time-outs, refused or
// broken connections, failed name look-ups), as opposed to an answer the
// server gave or a request that was cancelled.
bool isServerConnectionError(const std::exception &error);
bool isServerConnectionError(const std::exception_ptr &error);

// The Russian text shown when the server cannot be reached; names the
// configured address when there is one.
QString serverConnectionUserMessage(const std::optional<QString> &serverUrl = std::nullopt);
