/*
 * Translates institution types, their tree and form lists between C++ values and JSON, and builds
 * the paths and bodies of their routes. Writers and readers come in pairs that must agree on key
 * names: what insertBody writes, insertFromBody reads, and patchFromBody takes the bodies of both
 * renameBody and inheritBody. Numbers in the forms, form id and new id answers go through
 * integerOf, which accepts fractions, while records and request bodies use the stricter shared
 * readers.
 */
#include "features/medical_types/data/medical_types_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "core/utils/record_order.h"
#include <algorithm>
#include <cmath>

using namespace json;

MedicalTypeRecord medicalTypeRecordFromJson(const Json &json)
{
    MedicalTypeRecord r;
    r.id = requiredInt(json, "id");
    r.type = requiredString(json, "type");
    // The id and the name are required; the keys from here on have fallbacks, so a record without
    // them reads as a root with sort 0 that does not inherit.
    r.sort = strictInt(json, "sort", 0);
    r.parentId = strictOptInt(json, "parentId");
    r.inheritFormsFromParent = strictBool(json, "inheritFormsFromParent", false);
    return r;
}

Json medicalTypeRecordToJson(const MedicalTypeRecord &record)
{
    Json j = Json::object();
    j["id"] = record.id;
    j["type"] = record.type;
    j["sort"] = record.sort;
    j["parentId"] = optionalJson(record.parentId);
    j["inheritFormsFromParent"] = record.inheritFormsFromParent;
    return j;
}

MedicalTypeTreeNode medicalTypeTreeNodeFromJson(const Json &json)
{
    const Json *record = member(json, "record");
    // typeError must not return, because record is dereferenced right after it.
    if (!record || !record->is_object())
        typeError("record", QStringLiteral("объект"));
    MedicalTypeTreeNode n;
    n.record = medicalTypeRecordFromJson(*record);
    // Passes this same function for the children, so the whole subtree is read by recursion.
    n.children = childList<MedicalTypeTreeNode>(json, medicalTypeTreeNodeFromJson);
    return n;
}

Json medicalTypeTreeNodeToJson(const MedicalTypeTreeNode &node)
{
    Json j = Json::object();
    j["record"] = medicalTypeRecordToJson(node.record);
    j["children"] = childrenJson(node.children, medicalTypeTreeNodeToJson);
    return j;
}

QList<MedicalTypeTreeNode> medicalTypeTreeFromJsonList(const Json &list)
{
    return objectList<MedicalTypeTreeNode>(list, "tree", medicalTypeTreeNodeFromJson);
}

QList<MedicalTypeDropdownRow> medicalTypeDropdownRowsFromJson(const Json &list)
{
    return objectList<MedicalTypeDropdownRow>(list, "rows", [](const Json &e) {
        MedicalTypeDropdownRow r;
        r.id = requiredInt(e, "id");
        r.displayLabel = requiredString(e, "displayLabel");
        // A row that does not say otherwise can be selected.
        r.selectable = strictBool(e, "selectable", true);
        return r;
    });
}

Json medicalTypeDropdownRowToJson(const MedicalTypeDropdownRow &row)
{
    Json j = Json::object();
    j["id"] = row.id;
    j["displayLabel"] = row.displayLabel;
    j["selectable"] = row.selectable;
    return j;
}

// --- routes of the "/medical-types" group ------------------------------------

namespace medical_types_wire {

namespace {

// Takes a number as an integer, cutting the fraction towards zero: 5.9 gives 5 and -5.9 gives -5.
// Strings, booleans and null give nothing, and each caller decides whether that is an error, a
// skipped element or a default.
std::optional<qint64> integerOf(const Json &v)
{
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_float() && std::isfinite(v.get<double>()))
        return qint64(std::trunc(v.get<double>()));
    return std::nullopt;
}

} // namespace

QString collectionPath() { return QStringLiteral("/medical-types"); }
QString treePath() { return QStringLiteral("/medical-types/tree"); }
QString formsPickerPath() { return QStringLiteral("/medical-types/forms-picker"); }
QString typePath(qint64 typeId) { return QStringLiteral("/medical-types/%1").arg(typeId); }
QString typeFormsPath(qint64 typeId) { return QStringLiteral("/medical-types/%1/forms").arg(typeId); }
QString typeFormLinkPath(qint64 typeId, qint64 formId)
{
    // Each arg fills the lowest marker left, so the type must come first: type 7 and form 12 give
    // "/medical-types/7/forms/12".
    return QStringLiteral("/medical-types/%1/forms/%2").arg(typeId).arg(formId);
}

JsonHolder treeAnswer(const QList<MedicalTypeTreeNode> &tree)
{
    Json list = Json::array();
    for (const MedicalTypeTreeNode &node : tree)
        list.push_back(medicalTypeTreeNodeToJson(node));
    Json body = Json::object();
    body["tree"] = std::move(list);
    return body;
}

QList<MedicalTypeTreeNode> treeFromAnswer(const Json &answer)
{
    const Json *tree = json::member(answer, "tree");
    // Just a missing key is taken as an empty tree here; a value that is present goes through the
    // checks of the list reader.
    return tree ? medicalTypeTreeFromJsonList(*tree) : QList<MedicalTypeTreeNode>();
}

Json formListItemToJson(const MedicalTypeFormListItem &item)
{
    Json j = Json::object();
    j["id"] = item.id;
    j["formName"] = item.formName;
    j["title"] = item.title;
    j["sort"] = item.sort;
    return j;
}

JsonHolder formsAnswer(const QList<MedicalTypeFormListItem> &forms)
{
    Json list = Json::array();
    for (const MedicalTypeFormListItem &item : forms)
        list.push_back(formListItemToJson(item));
    Json body = Json::object();
    body["forms"] = std::move(list);
    return body;
}

QList<MedicalTypeFormListItem> formsFromAnswer(const Json &answer)
{
    QList<MedicalTypeFormListItem> out;
    const Json *forms = json::member(answer, "forms");
    // Here a value that is not a list also reads as no forms.
    if (!forms || !forms->is_array())
        return out;
    for (const Json &e : *forms) {
        if (!e.is_object())
            continue;
        MedicalTypeFormListItem item;
        const Json *id = json::member(e, "id");
        const auto parsedId = id ? integerOf(*id) : std::nullopt;
        // An object without a numeric id fails the whole answer instead of being skipped, since a
        // form could not be linked without its id.
        if (!parsedId)
            throw AppError::invalidArgument(QStringLiteral("id"), QStringLiteral("ожидается целое число"));
        item.id = *parsedId;
        item.formName = json::strictString(e, "formName");
        item.title = json::strictString(e, "title");
        const Json *sort = json::member(e, "sort");
        // Unlike the id, an unusable sort is tolerated: 2.7 reads as 2, and text or null as 0.
        item.sort = sort ? integerOf(*sort).value_or(0) : 0;
        out.append(std::move(item));
    }
    // Sorted again so that the order does not depend on the sender, and after the loop because
    // replaced sort values count too. Entries equal in both sort and id keep the order they
    // arrived in.
    std::stable_sort(out.begin(), out.end(), [](const MedicalTypeFormListItem &a, const MedicalTypeFormListItem &b) {
        return compareBySortThenId(a.sort, a.id, b.sort, b.id) < 0;
    });
    return out;
}

JsonHolder formIdsAnswer(const QSet<qint64> &linked, const QSet<qint64> &effective)
{
    // A QSet has no fixed order, so the ids are sorted to make equal sets give equal JSON: 9, 2
    // and 5 are written as [2, 5, 9].
    const auto sortedList = [](const QSet<qint64> &ids) {
        QList<qint64> list(ids.begin(), ids.end());
        std::sort(list.begin(), list.end());
        Json out = Json::array();
        for (qint64 id : list)
            out.push_back(id);
        return out;
    };
    Json body = Json::object();
    body["linkedFormIds"] = sortedList(linked);
    body["effectiveFormIds"] = sortedList(effective);
    return body;
}

QSet<qint64> formIdsFromAnswer(const Json &answer, const char *key)
{
    QSet<qint64> out;
    const Json *list = json::member(answer, key);
    if (!list || !list->is_array())
        return out;
    for (const Json &e : *list) {
        // Elements that are not numbers are dropped without an error, and repeats fall together in
        // the set: [3, "7", 3.9] gives just 3.
        if (const auto id = integerOf(e))
            out.insert(*id);
    }
    return out;
}

JsonHolder insertBody(std::optional<qint64> parentId, const QString &type)
{
    Json body = Json::object();
    body["type"] = type;
    // The key is written for a root as well, with an explicit null.
    body["parentId"] = parentId ? Json(*parentId) : Json(nullptr);
    return body;
}

// Carries the name alone, so patchFromBody leaves the inherit flag unset; inheritBody does the
// reverse.
JsonHolder renameBody(const QString &type)
{
    Json body = Json::object();
    body["type"] = type;
    return body;
}

JsonHolder inheritBody(bool inherit)
{
    Json body = Json::object();
    body["inheritFormsFromParent"] = inherit;
    return body;
}

JsonHolder linkBody(bool linked)
{
    Json body = Json::object();
    body["linked"] = linked;
    return body;
}

JsonHolder linkedAnswer(bool linked)
{
    // The answer repeats the shape of the request, so both stay in step through one function.
    return linkBody(linked);
}

JsonHolder recordAnswer(const MedicalTypeRecord &record)
{
    return medicalTypeRecordToJson(record);
}

qint64 idFromAnswer(const Json &answer)
{
    const Json *id = json::member(answer, "id");
    // Failing is better than a default here, because 0 would pass for a real id.
    if (const auto value = id ? integerOf(*id) : std::nullopt)
        return *value;
    throw AppError::state(QStringLiteral("В ответе сервера нет id"));
}

// An empty type in the result tells the caller that the name is missing. For a blank type with an
// ill-typed parentId the parent is not looked at, so its error cannot hide the one about the name.
InsertRequest insertFromBody(const Json &body)
{
    InsertRequest r;
    r.type = json::strictString(body, "type").trimmed();
    // A missing type is the failure the caller names first.
    if (!r.type.isEmpty())
        r.parentId = json::strictOptInt(body, "parentId");
    return r;
}

// Keys that are absent leave their optional empty, which differs from a value: no
// "inheritFormsFromParent" means no change was asked for, while false asks to switch it off.
PatchRequest patchFromBody(const Json &body)
{
    PatchRequest r;
    if (body.contains("type")) {
        const Json &value = body.at("type");
        // The string test must come first, as get<std::string> throws on any other kind of value.
        if (!value.is_string() || QString::fromStdString(value.get<std::string>()).trimmed().isEmpty()) {
            r.typeInvalid = true;
            return r;
        }
        r.type = QString::fromStdString(value.get<std::string>()).trimmed();
    }
    // The presence test keeps the optional empty for a missing key; without it the fallback false
    // would read as a request to stop inheriting.
    if (body.contains("inheritFormsFromParent"))
        r.inherit = json::strictBool(body, "inheritFormsFromParent", false);
    return r;
}

bool linkedFromBody(const Json &body)
{
    // A body without "linked" counts as a request to link; unlinking has to be said with an
    // explicit false.
    return json::strictBool(body, "linked", true);
}

} // namespace medical_types_wire
