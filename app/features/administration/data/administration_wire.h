#pragma once

// JSON shapes of the administration tree (the regional administrations and their organisations) as they cross the wire,
// read by the remote store and written by the server's routes (reading rules:
// shared/data/json_support.h).

#include "features/administration/data/administration_import_node.h"
#include "shared/data/medical_type_record.h"
#include "shared/data/administration_record.h"
#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"

#include <QList>
#include <optional>

AdministrationRecord administrationRecordFromJson(const Json &json);
Json administrationRecordToJson(const AdministrationRecord &record);
AdministrationTreeNode administrationTreeNodeFromJson(const Json &json);
Json administrationTreeNodeToJson(const AdministrationTreeNode &node);
QList<AdministrationTreeNode> administrationTreeFromJsonList(const Json &list);

struct NsiRfSubject;
struct AdministrationFrmoImportResult;

// Route paths, request bodies and answers of the "/administration" group.
namespace administration_wire {

QString collectionPath();
QString treePath();
QString medicalTypeOptionsPath();
QString nodePath(qint64 id);
QString importTreePath();
QString frmoSubjectsPath();
QString importFromFrmoPath();

// Any JSON value as text: strings as they are, numbers in decimal (a real
// with a zero fraction as "5.0"), truth values as "true"/"false", anything
// else in its compact JSON form.
QString valueText(const Json &value);

// {"tree": [...]}; a missing list reads as empty.
// administrationRecordToJson: the answer of one node, and the body of its change.
JsonHolder recordAnswer(const AdministrationRecord &record);
JsonHolder treeAnswer(const QList<AdministrationTreeNode> &tree);
QList<AdministrationTreeNode> treeFromAnswer(const Json &answer);
// {"options": [...]}; a missing list reads as none, a missing "selectable" as true.
JsonHolder optionsAnswer(const QList<MedicalTypeDropdownRow> &options);
QList<MedicalTypeDropdownRow> optionsFromAnswer(const Json &answer);
// An integer member of an answer ("id", "rootId"); another number is
// truncated, anything else fails.
qint64 idFromAnswer(const Json &answer, const char *key);
JsonHolder rootIdAnswer(qint64 rootId);

// POST "/administration".
struct InsertRequest {
    QString title;
    std::optional<qint64> parentId;
    qint64 medicalType = 0;
    bool country = false;
    QString orvanta1Id;
};
JsonHolder insertBody(std::optional<qint64> parentId, const QString &title, qint64 medicalType, bool country,
                const QString &orvanta1Id);
// A present key of another JSON type fails (naming the key).
InsertRequest insertRequestFromJson(const Json &body);

// PATCH "/administration/<id>": the body's title, institution type, rural
// flag, sort and external id over the stored node; never its id or parent.
AdministrationRecord mergedRecord(const AdministrationRecord &stored, const Json &body);

// POST "/administration/import-tree".
Json importNodeToJson(const AdministrationImportNode &node);
JsonHolder importTreeBody(const QList<AdministrationImportNode> &nodes);
// The object elements of the list; other elements are passed over.
QList<AdministrationImportNode> importNodesFromJson(const Json &list);
// The "nodes" list of an import-tree body; nullptr when it is no list.
const Json *importTreeNodes(const Json &body);

// GET "/administration/frmo-import/subjects": {"id", "name", "codeOkato",
// "okato5", "codeFns"} per region.
Json subjectToJson(const NsiRfSubject &subject);
JsonHolder subjectsAnswer(const QList<NsiRfSubject> &subjects);
// POST "/administration/import-from-frmo": "subjectId", "subjectName",
// "codeOkato", "okato5", "codeFns", each turned into text whatever its type.
NsiRfSubject subjectFromImportRequest(const Json &body);
Json importRequestBody(const NsiRfSubject &subject);
JsonHolder importResultToJson(const AdministrationFrmoImportResult &result);

} // namespace administration_wire
