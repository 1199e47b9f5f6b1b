#pragma once

// JSON shapes of the summary reports as they cross the wire,
// read by the remote store and written by the server's routes (reading rules:
// shared/data/json_support.h).

#include "features/summary_reports/data/summary_report.h"
#include "shared/data/json_support.h"

#include <QList>
#include <optional>

SummaryReport summaryReportFromJson(const Json &json);
Json summaryReportToJson(const SummaryReport &report);
