#pragma once

// JSON shapes of the summary reports as they cross the wire,
// read by the remote store and written by the server's routes (reading rules:
// shared/data/json_support.h).

#include "shared/data/cell_value_map.h"
#include "shared/data/form_data_catalog_records.h"
#include "features/form_data_entry/domain/form_table_summary_breakdown.h"
#include "features/summary_reports/data/summary_report.h"
#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"

#include <QList>
#include <optional>

SummaryReport summaryReportFromJson(const Json &json);
Json summaryReportToJson(const SummaryReport &report);

// Route paths and answers of the "/summary-reports" group.
namespace summary_reports_wire {

QString collectionPath();
QString reportPath(qint64 id);
QString exportLegacyPath(qint64 id);
QString importLegacyPath(qint64 id);
QString recalculatePath(qint64 id);
// The organisations a summary counts, as (id, title): {"hospitals": [...]}.
QString includedHospitalsPath(qint64 id);
Json includedHospitalsAnswer(const QList<QPair<qint64, QString>> &hospitals);
QList<QPair<qint64, QString>> includedHospitalsFromAnswer(const Json &answer);

// The summing of one form or one table of a report and the breakdown of a
// summary cell, under "/form-data-entry/summary-reports/<id>".
QString formRecalculatePath(qint64 summaryReportId, qint64 formId);
QString tableRecalculatePath(qint64 summaryReportId, qint64 tableId);
QString tableBreakdownPath(qint64 summaryReportId, qint64 tableId);
// A table's figures after its summing: {"cellValues": [...]}.
Json recalculatedTableAnswer(const CellValueMap &values);
CellValueMap recalculatedTableFromAnswer(const Json &answer);
// {"ok": true}
Json okAnswer();
// The organisations as the summary reports store lists them.
QList<SummaryIncludedHospital> includedHospitalsOf(const Json &answer);
// {"title", "columnHeaders", "dataRows"}
Json breakdownAnswer(const FormTableSummaryBreakdownTable &table);
FormTableSummaryBreakdownTable breakdownFromAnswer(const Json &answer);

// {"reports": [...]}; a missing list reads as empty, non-object entries are skipped.
Json reportsAnswer(const QList<SummaryReport> &reports);
QList<SummaryReport> reportsFromAnswer(const Json &answer);


// Request bodies: {"title"}; {"title", "orvanta1Id", "useForCalculatedForms"};
// {"includeAdministration"}; {"ids"}; {"text", "isRps", "year"}.
Json titleBody(const QString &title);
Json headerBody(const QString &title, const QString &orvanta1Id, bool useForCalculatedForms);
Json compositionBody(const QList<qint64> &administrationIds);
Json idsBody(const QList<qint64> &ids);
Json importBody(const QString &text, bool isRps, int year);

// {"bytesBase64"}; a missing or null value reads as no bytes.
Json exportAnswer(const QByteArray &bytes);
QByteArray bytesFromExportAnswer(const Json &answer);

// A header change as the server reads it: a body with
// "includeAdministration" changes the composition (null: empty) and nothing
// else; any other body stores the whole header, an absent field taking its
// default. An ill-typed value fails as a format error naming its key
// («useForCalculatedForms: ожидается логическое значение»).
struct PatchRequest {
    std::optional<QList<qint64>> includeAdministration;
    QString title;
    QString orvanta1Id;
    bool useForCalculatedForms = false;
};
PatchRequest patchRequestFromJson(const Json &body);
// The title of a new report (absent: the default title), stored as sent.
QString titleFromJson(const Json &body);

struct ImportRequest {
    QString text;
    bool isRps = true;
    std::optional<qint64> year; // absent: the caller's year
};
ImportRequest importRequestFromJson(const Json &body);

// The ids of a DELETE body; absent reads as empty, an element that is not a
// number fails.
QList<qint64> idsFromJson(const Json &body);

QString defaultTitle(); // "Сводный отчёт"

} // namespace summary_reports_wire

// The same answers and bodies in the transport's holders, for the routes
// and the remote store.
namespace summary_reports_wire::held {
JsonHolder summaryReportToJson(const SummaryReport &report);
JsonHolder includedHospitalsAnswer(const QList<QPair<qint64, QString>> &hospitals);
JsonHolder recalculatedTableAnswer(const CellValueMap &values);
JsonHolder okAnswer();
JsonHolder breakdownAnswer(const FormTableSummaryBreakdownTable &table);
JsonHolder reportsAnswer(const QList<SummaryReport> &reports);
JsonHolder titleBody(const QString &title);
JsonHolder headerBody(const QString &title, const QString &orvanta1Id, bool useForCalculatedForms);
JsonHolder compositionBody(const QList<qint64> &administrationIds);
JsonHolder idsBody(const QList<qint64> &ids);
JsonHolder importBody(const QString &text, bool isRps, int year);
JsonHolder exportAnswer(const QByteArray &bytes);
} // namespace summary_reports_wire::held
