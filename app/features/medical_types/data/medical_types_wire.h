#pragma once

// JSON shapes of the institution types, their tree and their drop-down rows as they cross the wire,
// read by the remote store and written by the server's routes (reading rules:
// shared/data/json_support.h).

#include "features/medical_types/data/medical_type_form_list_item.h"
#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"
#include "shared/data/medical_type_record.h"

#include <QList>
#include <QSet>
#include <optional>

MedicalTypeRecord medicalTypeRecordFromJson(const Json &json);
Json medicalTypeRecordToJson(const MedicalTypeRecord &record);
MedicalTypeTreeNode medicalTypeTreeNodeFromJson(const Json &json);
Json medicalTypeTreeNodeToJson(const MedicalTypeTreeNode &node);
QList<MedicalTypeTreeNode> medicalTypeTreeFromJsonList(const Json &list);
QList<MedicalTypeDropdownRow> medicalTypeDropdownRowsFromJson(const Json &list);
Json medicalTypeDropdownRowToJson(const MedicalTypeDropdownRow &row);


// Route paths, request bodies and answers of the "/medical-types" group.
namespace medical_types_wire {

QString collectionPath();
QString treePath();
QString formsPickerPath();
QString typePath(qint64 typeId);
QString typeFormsPath(qint64 typeId);
QString typeFormLinkPath(qint64 typeId, qint64 formId);

// {"tree": [...]}; a missing list reads as empty.
JsonHolder treeAnswer(const QList<MedicalTypeTreeNode> &tree);
QList<MedicalTypeTreeNode> treeFromAnswer(const Json &answer);

Json formListItemToJson(const MedicalTypeFormListItem &item);
// {"forms": [...]}, read back sorted by sort, then id; elements that are not
// objects are skipped, a missing "sort" reads as 0.
JsonHolder formsAnswer(const QList<MedicalTypeFormListItem> &forms);
QList<MedicalTypeFormListItem> formsFromAnswer(const Json &answer);

// {"linkedFormIds": [...], "effectiveFormIds": [...]}, ascending.
JsonHolder formIdsAnswer(const QSet<qint64> &linked, const QSet<qint64> &effective);
// The numbers of the list under key, each taken as an integer (5.0 reads
// as 5); a missing list reads as none.
QSet<qint64> formIdsFromAnswer(const Json &answer, const char *key);

JsonHolder insertBody(std::optional<qint64> parentId, const QString &type);
JsonHolder renameBody(const QString &type);
JsonHolder inheritBody(bool inherit);
JsonHolder linkBody(bool linked);
JsonHolder linkedAnswer(bool linked);
// The record of a created or changed type, as medicalTypeRecordToJson writes it.
JsonHolder recordAnswer(const MedicalTypeRecord &record);
// The "id" of an answer (another number truncated; anything else fails).
qint64 idFromAnswer(const Json &answer);

// The server's reading of the bodies above. "type" trimmed; ill-typed keys
// throw; "parentId" is read only beside a type. A patch's "type" present but no text or blank marks the patch
// invalid, and its other keys are then left unread.
struct InsertRequest {
    QString type;
    std::optional<qint64> parentId;
};
InsertRequest insertFromBody(const Json &body);
struct PatchRequest {
    bool typeInvalid = false;
    std::optional<QString> type;
    std::optional<bool> inherit;
};
PatchRequest patchFromBody(const Json &body);
bool linkedFromBody(const Json &body);

} // namespace medical_types_wire
