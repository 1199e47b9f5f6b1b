/*
 * Turns administration records, trees, import batches and subjects into JSON and back, and names
 * the paths of their routes. Writers and readers of one message share key names, so a key has to
 * change on both sides at once. Lists travel inside an object under a named key such as "tree" or
 * "nodes". Reading is strict for records, while import nodes and subjects take their texts through
 * valueText, which also accepts numbers and booleans. The functions keep no state between calls.
 */
#include "features/administration/data/administration_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "features/administration/domain/administration_frmo_import_result.h"
#include "features/administration/domain/nsi_rf_subject.h"
#include "features/medical_types/data/medical_types_wire.h"
#include <charconv>
#include <cmath>

using namespace json;

// Only id and title go through the required readers; the other fields use the strict ones, with 0
// or false passed as the fallback for numbers and the flag.
AdministrationRecord administrationRecordFromJson(const Json &json)
{
    AdministrationRecord r;
    r.id = requiredInt(json, "id");
    r.title = requiredString(json, "title");
    r.parentId = strictOptInt(json, "parentId");
    r.medicalType = strictInt(json, "medicalType", 0);
    r.country = strictBool(json, "country", false);
    r.sort = strictInt(json, "sort", 0);
    r.orvanta1Id = strictString(json, "orvanta1Id");
    return r;
}

Json administrationRecordToJson(const AdministrationRecord &record)
{
    Json j = Json::object();
    j["id"] = record.id;
    j["title"] = record.title;
    j["parentId"] = optionalJson(record.parentId);
    j["medicalType"] = record.medicalType;
    j["country"] = record.country;
    j["sort"] = record.sort;
    j["orvanta1Id"] = record.orvanta1Id;
    return j;
}

// Reads one node and, by passing itself to childList, the whole subtree below it.
AdministrationTreeNode administrationTreeNodeFromJson(const Json &json)
{
    const Json *record = member(json, "record");
    // record is dereferenced right after this check, so typeError must not return.
    if (!record || !record->is_object())
        typeError("record", QStringLiteral("объект"));
    AdministrationTreeNode n;
    n.record = administrationRecordFromJson(*record);
    n.children = childList<AdministrationTreeNode>(json, administrationTreeNodeFromJson);
    return n;
}

Json administrationTreeNodeToJson(const AdministrationTreeNode &node)
{
    Json j = Json::object();
    j["record"] = administrationRecordToJson(node.record);
    j["children"] = childrenJson(node.children, administrationTreeNodeToJson);
    return j;
}

QList<AdministrationTreeNode> administrationTreeFromJsonList(const Json &list)
{
    return objectList<AdministrationTreeNode>(list, "tree", administrationTreeNodeFromJson);
}

// --- routes of the "/administration" group ----------------------------------

namespace administration_wire {

JsonHolder recordAnswer(const AdministrationRecord &record)
{
    return administrationRecordToJson(record);
}

namespace {

// Keeps a float recognisable as one in text: 5.0 gives "5.0", not "5", while 2.5 gives "2.5".
QString doubleText(double value)
{
    // The finite and size tests come before the cast, because converting NaN or a value outside
    // the qint64 range is undefined. From 1e15 up the text comes from to_chars instead, so 1e15
    // itself reads "1e+15". Negative zero passes through the integer and loses its sign.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value)) + QStringLiteral(".0");
    // The shortest round-trip form of a double takes at most 24 characters, so the buffer cannot
    // run out and the result's error code needs no test.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString textOrEmpty(const Json &obj, const char *key)
{
    const Json *v = json::member(obj, key);
    return v ? valueText(*v) : QString();
}

} // namespace

QString collectionPath() { return QStringLiteral("/administration"); }
QString treePath() { return QStringLiteral("/administration/tree"); }
QString medicalTypeOptionsPath() { return QStringLiteral("/administration/medical-type-options"); }
// The last part is a number, so a node path never equals the tree, options or import paths, which
// end in words.
QString nodePath(qint64 id) { return QStringLiteral("/administration/%1").arg(id); }
QString importTreePath() { return QStringLiteral("/administration/import-tree"); }
QString frmoSubjectsPath() { return QStringLiteral("/administration/frmo-import/subjects"); }
QString importFromFrmoPath() { return QStringLiteral("/administration/import-from-frmo"); }

// Gives a text for a value of whatever JSON type, so a code sent as the number 12 is read like the
// string "12".
QString valueText(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    // Must come before the signed test, which is also true for unsigned numbers:
    // 18446744073709551615 read as qint64 would turn into -1.
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_number_float())
        return doubleText(value.get<double>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // Arrays and objects end up here and become their compact JSON text.
    return QString::fromUtf8(json::dumpCompact(value));
}

JsonHolder treeAnswer(const QList<AdministrationTreeNode> &tree)
{
    Json list = Json::array();
    for (const AdministrationTreeNode &node : tree)
        list.push_back(administrationTreeNodeToJson(node));
    Json body = Json::object();
    // Moved, since copying a JSON array copies every node in it.
    body["tree"] = std::move(list);
    return body;
}

// An answer without "tree" reads as an empty tree, not as an error.
QList<AdministrationTreeNode> treeFromAnswer(const Json &answer)
{
    const Json *tree = json::member(answer, "tree");
    return tree ? administrationTreeFromJsonList(*tree) : QList<AdministrationTreeNode>();
}

JsonHolder optionsAnswer(const QList<MedicalTypeDropdownRow> &options)
{
    Json list = Json::array();
    for (const MedicalTypeDropdownRow &row : options)
        list.push_back(medicalTypeDropdownRowToJson(row));
    Json body = Json::object();
    body["options"] = std::move(list);
    return body;
}

QList<MedicalTypeDropdownRow> optionsFromAnswer(const Json &answer)
{
    const Json *options = json::member(answer, "options");
    return options ? medicalTypeDropdownRowsFromJson(*options) : QList<MedicalTypeDropdownRow>();
}

// Unlike the list readers above, this throws when the key is absent or holds no number, since
// there is no id that could stand for "none".
qint64 idFromAnswer(const Json &answer, const char *key)
{
    const Json *v = json::member(answer, key);
    if (v && v->is_number_integer())
        return v->get<qint64>();
    // A float is accepted too and cut toward zero: 7.0 and 7.9 both give 7. NaN and the infinities
    // fall through to the throw.
    if (v && v->is_number_float() && std::isfinite(v->get<double>()))
        return qint64(std::trunc(v->get<double>()));
    throw AppError::state(QStringLiteral("В ответе сервера нет %1").arg(QString::fromLatin1(key)));
}

// The key is "rootId" here but "rootAdministrationId" in importResultToJson, so a reader must give
// idFromAnswer the matching one.
JsonHolder rootIdAnswer(qint64 rootId)
{
    Json body = Json::object();
    body["rootId"] = rootId;
    return body;
}

JsonHolder insertBody(std::optional<qint64> parentId, const QString &title, qint64 medicalType, bool country,
                const QString &orvanta1Id)
{
    Json body = Json::object();
    body["title"] = title;
    // A root is sent as an explicit null. Both branches are wrapped in Json because the
    // conditional operator needs a common type.
    body["parentId"] = parentId ? Json(*parentId) : Json(nullptr);
    body["medicalType"] = medicalType;
    body["country"] = country;
    body["orvanta1Id"] = orvanta1Id;
    return body;
}

InsertRequest insertRequestFromJson(const Json &body)
{
    InsertRequest r;
    r.title = json::strictString(body, "title");
    r.parentId = json::strictOptInt(body, "parentId");
    r.medicalType = json::strictInt(body, "medicalType", 0);
    r.country = json::strictBool(body, "country", false);
    r.orvanta1Id = json::strictString(body, "orvanta1Id");
    return r;
}

// Applies a partial update: with title "A" and sort 3 stored, the body {"sort": 5} gives title "A"
// and sort 5.
AdministrationRecord mergedRecord(const AdministrationRecord &stored, const Json &body)
{
    // Merging as JSON sends the new values through the same strict readers as a full record, and
    // keys absent from the body keep their stored values.
    Json merged = administrationRecordToJson(stored);
    for (const char *key : {"title", "medicalType", "country", "sort", "orvanta1Id"}) {
        if (const Json *v = json::member(body, key))
            merged[key] = *v;
    }
    AdministrationRecord record = administrationRecordFromJson(merged);
    // Identity and place in the tree come from the stored record, whatever id or parentId the body
    // carries.
    record.id = stored.id;
    record.parentId = stored.parentId;
    return record;
}

Json importNodeToJson(const AdministrationImportNode &node)
{
    Json j = Json::object();
    j["title"] = node.title;
    j["medicalType"] = node.medicalType;
    j["orvanta1Id"] = node.orvanta1Id;
    j["parentIndex"] = node.parentIndex ? Json(*node.parentIndex) : Json(nullptr);
    // Left out when unset, unlike parentIndex, which is written as null; importNodesFromJson fills
    // the code only if it finds the key.
    if (node.okatoCode)
        j["okatoCode"] = *node.okatoCode;
    return j;
}

JsonHolder importTreeBody(const QList<AdministrationImportNode> &nodes)
{
    Json list = Json::array();
    for (const AdministrationImportNode &node : nodes)
        list.push_back(importNodeToJson(node));
    Json body = Json::object();
    body["nodes"] = std::move(list);
    return body;
}

// Null tells a missing or non-array "nodes" apart from an empty array, which importNodesFromJson
// alone would not: it returns an empty list for both.
const Json *importTreeNodes(const Json &body)
{
    const Json *nodes = json::member(body, "nodes");
    return nodes && nodes->is_array() ? nodes : nullptr;
}

QList<AdministrationImportNode> importNodesFromJson(const Json &list)
{
    QList<AdministrationImportNode> nodes;
    if (!list.is_array())
        return nodes;
    for (const Json &e : list) {
        if (!e.is_object())
            continue;
        AdministrationImportNode node;
        node.title = textOrEmpty(e, "title");
        node.medicalType = json::strictInt(e, "medicalType", 0);
        node.orvanta1Id = textOrEmpty(e, "orvanta1Id");
        node.parentIndex = json::strictOptInt(e, "parentIndex");
        if (const Json *okato = json::member(e, "okatoCode"))
            node.okatoCode = valueText(*okato);
        nodes.append(std::move(node));
    }
    return nodes;
}

Json subjectToJson(const NsiRfSubject &subject)
{
    Json j = Json::object();
    // Subjects in the list use "id" and "name", while the import request uses "subjectId" and
    // "subjectName", so the two forms are not interchangeable.
    j["id"] = subject.subjectId;
    j["name"] = subject.subjectName;
    j["codeOkato"] = subject.codeOkato;
    j["okato5"] = subject.okato5;
    j["codeFns"] = subject.codeFns;
    return j;
}

JsonHolder subjectsAnswer(const QList<NsiRfSubject> &subjects)
{
    Json list = Json::array();
    for (const NsiRfSubject &subject : subjects)
        list.push_back(subjectToJson(subject));
    Json body = Json::object();
    body["subjects"] = std::move(list);
    return body;
}

NsiRfSubject subjectFromImportRequest(const Json &body)
{
    // The values are matched by position and all are strings, so a swapped pair would still
    // compile; keep the order in step with NsiRfSubject.
    return {textOrEmpty(body, "subjectId"), textOrEmpty(body, "subjectName"), textOrEmpty(body, "codeOkato"),
            textOrEmpty(body, "okato5"), textOrEmpty(body, "codeFns")};
}

// The counterpart of subjectFromImportRequest, with the same five keys. A key renamed only here
// would reach the reader as an empty text, without an error.
Json importRequestBody(const NsiRfSubject &subject)
{
    Json j = Json::object();
    j["subjectId"] = subject.subjectId;
    j["subjectName"] = subject.subjectName;
    j["codeOkato"] = subject.codeOkato;
    j["okato5"] = subject.okato5;
    j["codeFns"] = subject.codeFns;
    return j;
}

JsonHolder importResultToJson(const AdministrationFrmoImportResult &result)
{
    Json j = Json::object();
    j["regionName"] = result.regionName;
    j["districtCount"] = result.districtCount;
    j["organizationCount"] = result.organizationCount;
    j["unassignedOrganizationCount"] = result.unassignedOrganizationCount;
    j["rootAdministrationId"] = result.rootAdministrationId;
    return j;
}

} // namespace administration_wire
