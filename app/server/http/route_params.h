#pragma once

#include "server/http/api_request.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// The integer of the path parameter `name` (parseRouteInt's notation). Any
// other text refuses the request with 400 and `refusal`, by default
// "Invalid <name>" ("Invalid id", "Invalid tableId"), before the route has
// read its body or touched a database. The refusal is thrown as a format
// failure, so that the API handler answers it like every other failure.
qint64 pathId(const ApiRequest &request, const char *name, const QString &refusal = {});

// The integer of the query parameter `name` (same notation); none when the
// parameter is absent or holds anything else.
std::optional<qint64> queryInt(const ApiRequest &request, const char *name);

// A summary report and one of its forms or tables, from the path of a route
// ("summaryReportId" and `idName`). Either id that is no integer refuses the
// request with `refusal`; the caller then checks its right to the report.
struct SummaryReportPart {
    qint64 summaryReportId = 0;
    qint64 id = 0; // form or table
};
SummaryReportPart summaryReportPart(const ApiRequest &request, const char *idName, const QString &refusal);
