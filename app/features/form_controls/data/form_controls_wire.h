#pragma once

#include "features/form_controls/data/control_validation_context.h"
#include "features/form_controls/data/controls_import_result.h"
#include "features/form_controls/data/form_controls_form_row.h"
#include "features/form_controls/data/form_controls_table_row.h"
#include "shared/data/control_record.h"
#include "features/form_controls/data/form_controls_repository.h"
#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <optional>

// JSON shapes of the control rules as they cross the wire, read by the
// remote store and written by the server's routes (reading rules:
// shared/data/json_support.h). An id given by the caller wins over the
// object's "id".
ControlRecord controlRecordFromJson(const Json &json, std::optional<qint64> id = std::nullopt);
Json controlRecordToJson(const ControlRecord &record);

// The rest of the "/form-controls" routes' JSON, and their paths.
namespace form_controls_wire {

inline const QString kBase = QStringLiteral("/form-controls");
inline const QString kForms = QStringLiteral("/form-controls/forms");
inline const QString kAllRecords = QStringLiteral("/form-controls/all-records");
inline const QString kValidationContext = QStringLiteral("/form-controls/validation-context");
inline const QString kBulkImport = QStringLiteral("/form-controls/bulk-import");
inline const QString kOvtImport = QStringLiteral("/form-controls/ovt-import");
QString tablesPath(qint64 formId);
QString controlPath(qint64 id);

// {"id" (when set), "formName", "tableName", "leftExpression",
// "rightExpression", "relation", "cycl", "comment", "origin", "userName"}.
Json controlToJson(const ControlRecord &record);
// controlToJson as the answer of one control, and as the body of a save
// with the control's "kind" added.
JsonHolder controlAnswer(const ControlRecord &record);
JsonHolder controlBody(const ControlRecord &record, FormControlKind kind);
// An id given here wins over the object's.
ControlRecord controlFromJson(const Json &json, std::optional<qint64> id = std::nullopt);
// Object elements of the list under key; a missing list is empty.
QList<ControlRecord> controlsFromAnswer(const Json &answer, const char *key = "controls");
JsonHolder controlsToAnswer(const QList<ControlRecord> &controls);

Json formRowToJson(const FormControlsFormRow &row);
// "formName" and "title" must be texts; numbers are read leniently.
FormControlsFormRow formRowFromJson(const Json &json);
Json tableRowToJson(const FormControlsTableRow &row);
FormControlsTableRow tableRowFromJson(const Json &json, qint64 formId);
// The object entries of the answer's "forms" / "tables", in its order.
QList<FormControlsFormRow> formRowsFromAnswer(const Json &answer);
QList<FormControlsTableRow> tableRowsFromAnswer(const Json &answer, qint64 formId);
// {"ids": [...]} of a bulk delete.
JsonHolder idsBody(const QList<qint64> &ids);
// The server's reading of it: none when "ids" is no list; an element that is
// no number throws (a real is cut to its integral part).
std::optional<QList<qint64>> idsFromBody(const Json &body);
// {"replaceAll", "controls": [...]} of a bulk import, and the server's
// reading of it (ill-typed keys throw; non-object controls are skipped).
JsonHolder bulkImportBody(const QList<ControlRecord> &controls, bool replaceAll);
struct BulkImportRequest {
    bool replaceAll = false;
    QList<ControlRecord> controls;
};
BulkImportRequest bulkImportFromBody(const Json &body);
// {"inserted": n}
JsonHolder insertedAnswer(qint64 inserted);
// {"inserted", "rejected", "mismatchedText"?} of an OVT text import.
JsonHolder ovtImportAnswer(const ControlsImportResult &result);
// {"forms": [...]} and {"tables": [...]}, read by the two readers above.
JsonHolder formRowsAnswer(const QList<FormControlsFormRow> &rows);
JsonHolder tableRowsAnswer(const QList<FormControlsTableRow> &rows);
// A text key of a body; absent or null gives none, another type fails.
std::optional<QString> textFromBody(const Json &body, const char *key);
// The stored control as JSON with the body's keys of the record written
// over it (an unknown key is not echoed back) and "id" set.
JsonHolder patchedControlJson(const ControlRecord &stored, const Json &body, qint64 id);

JsonHolder validationContextToJson(const ControlValidationContext &context);
// A form id that is not a number fails; a layout entry that is not an
// object is skipped, a missing or non-integer figure reads 0.
ControlValidationContext validationContextFromJson(const Json &json);

// "interTable" and "interForm" name those kinds; anything else is intraTable.
FormControlKind kindFromWire(const std::optional<QString> &text);
// "byForm" and "byTable"; anything else is all.
FormControlListFilter listFilterFromWire(const std::optional<QString> &text);
// Items split at ",", trimmed, read as origin words; blank gives none.
FormControlOriginFilter originFilterFromWire(const std::optional<QString> &text);
QString originFilterToWire(const QList<FormControlOrigin> &origins);

// A number truncated toward zero; anything else 0.
qint64 readInt(const Json &json, const char *key);

} // namespace form_controls_wire
