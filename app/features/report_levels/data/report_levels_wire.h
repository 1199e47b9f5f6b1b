#pragma once

// JSON shapes of the report levels as they cross the wire,
// read by the remote store and written by the server's routes (reading rules:
// shared/data/json_support.h).

#include "features/report_levels/data/sub_report.h"
#include "shared/data/json_support.h"

#include <QList>
#include <optional>

Json subReportToJson(const SubReport &report);
// All three keys required, as the report-levels repository reads them.
SubReport subReportFromJson(const Json &json);
