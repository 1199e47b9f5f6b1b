#pragma once

#include "server/http/api_request.h"
#include "server/http/api_response.h"
#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/utils/app_error.h"

// Compact UTF-8 JSON with "application/json; charset=utf-8"; the given
// headers come after it and win over it.
ApiResponse jsonResponse(const Json &body, int statusCode = 200,
                         const std::vector<std::pair<std::string, std::string>> &headers = {});
// The same for a route that has its answer from a wire function and builds
// no JSON itself.
ApiResponse jsonResponse(const JsonHolder &body, int statusCode = 200,
                         const std::vector<std::pair<std::string, std::string>> &headers = {});
// A JSON text the handler wrote itself (answers of hundreds of thousands of
// numbers, where building the value first would cost more than the read),
// sent as jsonResponse sends its dump.
ApiResponse jsonTextResponse(std::string body, int statusCode = 200);
// {"error": message}. For the HTTP server and the API handler's own stages;
// a route throws its failure (AppError of the right kind, formatFailure for
// bad input) and the handler answers it through failureResponse.
ApiResponse jsonError(const QString &message, int statusCode = 400);

// The body as a JSON object: empty or blank gives {}; text that is not JSON
// and a value that is not an object are format failures.
Json readJsonBody(const ApiRequest &request);

// readJsonBody's object in a holder, for a route that hands it to a wire
// function and reads no JSON itself.
JsonHolder readBodyValue(const ApiRequest &request);

// Format failures are the malformed or ill-typed request data a handler
// answers with 400 and the bare message. They travel as argument errors that
// name no argument (the JSON decoder raises them that way too).
AppError formatFailure(const QString &message);
bool isFormatFailure(const std::exception &e);
// The failure's own rendering with its kind's prefix.
QString failureFullText(const std::exception &e);
QString failureMessage(const std::exception &e);

// The one mapping of failures to HTTP statuses: malformed or ill-typed
// input 400, unauthorized 401, forbidden 403, not found 404, conflict 409,
// unavailable 503, anything else 500.
int httpStatusOf(const std::exception &e);
// The text a failure answers with: the message alone (nothing a statement
// or a library said), the full text "Bad state: <message>" for a state
// failure, "<key>: <message>" for an argument that names itself, a fixed
// text for a failure that is no AppError.
QString failureAnswerText(const std::exception &e);
// {"error": failureAnswerText} with httpStatusOf. A 500, and a conflict a
// statement raised, go to the log in full, with the request.
// The API handler maps every failure that escapes a route through this one
// function: routes throw and never catch to answer.
ApiResponse failureResponse(const std::exception &e, const ApiRequest *request = nullptr);

// Path ids and integer query values: optional sign, then decimal digits or
// "0x" and hex digits, blanks around ignored.
std::optional<qint64> parseRouteInt(const std::string &text);
