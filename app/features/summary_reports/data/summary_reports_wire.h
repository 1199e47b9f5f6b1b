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

// The composition column as stored: a JSON array of numbers, each cut to an
// integer; anything else (invalid JSON, another value, an element that is
// not a number) reads as empty.
QList<qint64> parseIncludeAdministrationJson(const QString &text);

// Route paths and answers of the "/summary-reports" group.
namespace summary_reports_wire {

QString collectionPath();
// {"reports": [...]}; a missing list reads as empty, non-object entries are skipped.
Json reportsAnswer(const QList<SummaryReport> &reports);
QList<SummaryReport> reportsFromAnswer(const Json &answer);

} // namespace summary_reports_wire
