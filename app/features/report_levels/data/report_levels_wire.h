#pragma once

// JSON shapes of the report levels as they cross the wire,
// read by the remote store and written by the server's routes (reading rules:
// shared/data/json_support.h), and the paths of the /sub-reports group.

#include "features/report_levels/data/sub_report.h"
#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <optional>

namespace reportLevelsPaths {
inline const QString kList = QStringLiteral("/sub-reports");
// "/sub-reports/<id>"
QString level(qint64 id);
// "/sub-reports/<id>/sum": the summing of other levels into this one.
QString sum(qint64 id);
} // namespace reportLevelsPaths

Json subReportToJson(const SubReport &report);
// All three keys required, as the report-levels repository reads them.
SubReport subReportFromJson(const Json &json);

// {"items": [level, ...]}
Json subReportListToJson(const QList<SubReport> &levels);
// The answer's "items" (missing: none), object entries only, in the given
// order; "id" and "sort" read leniently (another number truncated, anything
// else 0), "title" must be a text.
QList<SubReport> subReportListFromJson(const Json &answer);

// {"title"} for creating and renaming; {"move": "up" | "down"}.
Json subReportTitleBody(const QString &title);
Json subReportMoveBody(bool up);
// The "id" of a created level's answer; anything but an integer throws.
qint64 subReportIdFromAnswer(const Json &answer);

// {"sourceIds": [...]}
Json subReportSumBody(const QList<qint64> &sourceIds);

// The server's reading of the bodies above. The title: a text, or an
// ill-typed input (400); none when absent or null. "move": its text when it
// is one. "sourceIds": integers only.
bool subReportBodyHasTitle(const Json &body);
std::optional<QString> subReportTitleFromBody(const Json &body);
std::optional<QString> subReportMoveFromBody(const Json &body);
QList<qint64> subReportSumSourcesFromBody(const Json &body);

// The shapes above in holders, for the remote stores and the routes, which
// build no JSON themselves.
namespace report_levels_wire {
JsonHolder recordAnswer(const SubReport &report);
JsonHolder listAnswer(const QList<SubReport> &levels);
JsonHolder titleBody(const QString &title);
JsonHolder moveBody(bool up);
JsonHolder sumBody(const QList<qint64> &sourceIds);
} // namespace report_levels_wire
