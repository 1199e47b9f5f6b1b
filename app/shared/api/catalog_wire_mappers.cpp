/*
 * Converts catalogue records between their C++ structs and JSON, mostly in pairs of a reader and a
 * writer. The readers pull members through the wire helpers, choosing per field between a
 * required, an optional and a lenient form. Trees go through the shared list templates, which call
 * the node's own reader or writer for each child, so the recursion is as deep as the data. The
 * functions keep no state, so they can be called in any order.
 */
#include "shared/api/catalog_wire_mappers.h"

#include "shared/api/wire_json.h"

using namespace wire;

namespace {

// A list of records read by `read`; elements that are not objects are
// skipped. Not a list at all fails.
template <typename T, typename Read>
QList<T> objectList(const Json &list, const char *what, Read read)
{
    // Null reads as an empty list, while an object or a text is refused.
    if (list.is_null())
        return {};
    // The loop below counts on typeError not returning.
    if (!list.is_array())
        typeError(what, QStringLiteral("список"));
    QList<T> out;
    // Order is kept: an object, the number 5 and another object give two records. An exception
    // from read abandons the whole list, not just the one element.
    for (const Json &e : list)
        if (e.is_object())
            out.append(read(e));
    return out;
}

// Reads the nodes under "children". A node for which optionalList finds no list becomes a leaf,
// and elements that are not objects are skipped as in objectList.
template <typename T, typename Read>
QList<T> childList(const Json &json, Read read)
{
    QList<T> out;
    if (const Json *children = optionalList(json, "children")) {
        for (const Json &e : *children)
            if (e.is_object())
                out.append(read(e));
    }
    return out;
}

template <typename Node, typename Write>
Json childrenJson(const QList<Node> &children, Write write)
{
    // Starts as an array because a default Json is null; a leaf therefore gets [] and not null.
    Json out = Json::array();
    for (const Node &n : children)
        out.push_back(write(n));
    return out;
}

} // namespace

// Only id and title are required. An object with just these two gives medicalType 0, country false
// and sort 0.
AdministrationRecord administrationRecordFromJson(const Json &json)
{
    AdministrationRecord r;
    r.id = requiredInt(json, "id");
    r.title = requiredString(json, "title");
    r.parentId = optionalIntOrNone(json, "parentId");
    r.medicalType = optionalInt(json, "medicalType", 0);
    r.country = optionalBool(json, "country", false);
    r.sort = optionalInt(json, "sort", 0);
    r.orvanta1Id = optionalString(json, "orvanta1Id");
    return r;
}

Json administrationRecordToJson(const AdministrationRecord &record)
{
    Json j = Json::object();
    j["id"] = record.id;
    j["title"] = record.title;
    // The key is written even without a parent, unlike the id of a control record, which is left
    // out.
    j["parentId"] = optionalJson(record.parentId);
    j["medicalType"] = record.medicalType;
    j["country"] = record.country;
    j["sort"] = record.sort;
    j["orvanta1Id"] = record.orvanta1Id;
    return j;
}

AdministrationTreeNode administrationTreeNodeFromJson(const Json &json)
{
    const Json *record = member(json, "record");
    // A missing record and one that is not an object fail alike. The dereference below relies on
    // typeError not returning.
    if (!record || !record->is_object())
        typeError("record", QStringLiteral("объект"));
    AdministrationTreeNode n;
    n.record = administrationRecordFromJson(*record);
    // Comes back to this function for each child, so a node without a record at any depth fails
    // the whole tree.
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
    // The text "tree" is only the name typeError gets for the value when it is not a list.
    return objectList<AdministrationTreeNode>(list, "tree", administrationTreeNodeFromJson);
}

MedicalTypeRecord medicalTypeRecordFromJson(const Json &json)
{
    // The required pair here is id and type; the remaining members have fallbacks.
    MedicalTypeRecord r;
    r.id = requiredInt(json, "id");
    r.type = requiredString(json, "type");
    r.sort = optionalInt(json, "sort", 0);
    r.parentId = optionalIntOrNone(json, "parentId");
    r.inheritFormsFromParent = optionalBool(json, "inheritFormsFromParent", false);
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
    // Same rule as for an administration node: the record is mandatory, the children may be
    // missing.
    if (!record || !record->is_object())
        typeError("record", QStringLiteral("объект"));
    MedicalTypeTreeNode n;
    n.record = medicalTypeRecordFromJson(*record);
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
        // A row counts as selectable unless the key says otherwise, so a writer has to send false
        // to block it.
        r.selectable = optionalBool(e, "selectable", true);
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

AppUserRecord appUserRecordFromJson(const Json &json)
{
    AppUserRecord r;
    r.id = requiredInt(json, "id");
    r.login = requiredString(json, "login");
    // The type is required here, while the draft reader falls back to "user".
    r.userType = appUserTypeFromName(requiredString(json, "userType"));
    // The ids pass through sortedSet here and again in the writer, so a record filled in by code
    // is brought to the same form on its way out.
    r.administrationIds = sortedSet(strictIntList(json, "administrationIds"));
    r.summaryReportIds = sortedSet(strictIntList(json, "summaryReportIds"));
    // The record only tells whether there is a password; a new password's text travels in the
    // draft.
    r.hasPassword = optionalBool(json, "hasPassword", false);
    return r;
}

Json appUserRecordToJson(const AppUserRecord &record)
{
    Json j = Json::object();
    j["id"] = record.id;
    j["login"] = record.login;
    j["userType"] = appUserTypeName(record.userType);
    j["administrationIds"] = intListJson(sortedSet(record.administrationIds));
    j["summaryReportIds"] = intListJson(sortedSet(record.summaryReportIds));
    j["hasPassword"] = record.hasPassword;
    return j;
}

QList<AppUserRecord> appUserRecordsFromJsonList(const Json &list)
{
    return objectList<AppUserRecord>(list, "users", appUserRecordFromJson);
}

Json appUserDraftToJson(const AppUserDraft &draft)
{
    Json j = Json::object();
    // Trimmed on sending only: " anna " goes out as "anna", while the draft reader takes the login
    // as it comes.
    j["login"] = draft.login.trimmed();
    j["userType"] = appUserTypeName(draft.userType);
    j["administrationIds"] = intListJson(sortedSet(draft.administrationIds));
    j["summaryReportIds"] = intListJson(sortedSet(draft.summaryReportIds));
    // An empty new password is left out just like an unset one, so an empty input never goes out
    // as a password. Removing a password has its own flag below.
    if (draft.newPassword && !draft.newPassword->isEmpty())
        j["newPassword"] = *draft.newPassword;
    // Written only when set; the reader takes a missing key as false.
    if (draft.clearPassword)
        j["clearPassword"] = true;
    return j;
}

AppUserDraft appUserDraftFromJson(const Json &json, std::optional<qint64> id)
{
    AppUserDraft d;
    d.id = id;
    d.login = optionalString(json, "login");
    // The fallback word is put in before the conversion, so a missing type and an explicit "user"
    // give the same value.
    d.userType = appUserTypeFromName(optionalString(json, "userType", QStringLiteral("user")));
    // Both id lists keep the order received, unlike in the record reader; appUserDraftToJson
    // passes them through sortedSet when it writes.
    d.administrationIds = strictIntList(json, "administrationIds");
    d.summaryReportIds = strictIntList(json, "summaryReportIds");
    d.newPassword = optionalStringOrNone(json, "newPassword");
    d.clearPassword = optionalBool(json, "clearPassword", false);
    return d;
}

ControlRecord controlRecordFromJson(const Json &json, std::optional<qint64> id)
{
    ControlRecord r;
    // With id 7 from the caller and "id": 3 in the object the record gets 7, and the object's id
    // is not even read.
    r.id = id ? id : lenientIntOrNone(json, "id");
    r.formName = optionalStringOrNone(json, "formName");
    r.tableName = optionalStringOrNone(json, "tableName");
    r.leftExpression = optionalString(json, "leftExpression");
    r.rightExpression = optionalString(json, "rightExpression");
    // Without a relation the two expressions are compared for equality.
    r.relation = optionalString(json, "relation", QStringLiteral("="));
    r.cycl = optionalString(json, "cycl");
    r.comment = optionalString(json, "comment");
    // A missing origin reaches fromDbValue as none, so the fallback is chosen there and not here.
    r.origin = form_control_origin::fromDbValue(optionalStringOrNone(json, "origin"));
    r.userName = optionalStringOrNone(json, "userName");
    return r;
}

Json controlRecordToJson(const ControlRecord &record)
{
    Json j = Json::object();
    // A record without an id gets no "id" key at all, while unset form, table and user names keep
    // their keys.
    if (record.id)
        j["id"] = *record.id;
    j["formName"] = optionalJson(record.formName);
    j["tableName"] = optionalJson(record.tableName);
    j["leftExpression"] = record.leftExpression;
    j["rightExpression"] = record.rightExpression;
    j["relation"] = record.relation;
    j["cycl"] = record.cycl;
    j["comment"] = record.comment;
    j["origin"] = form_control_origin::dbValue(record.origin);
    j["userName"] = optionalJson(record.userName);
    return j;
}

SummaryReport summaryReportFromJson(const Json &json)
{
    SummaryReport r;
    // Nothing is required in this reader: an empty object still gives a report, with id 0, sort 0
    // and needRecalc true.
    r.id = lenientInt(json, "id", 0);
    r.title = optionalString(json, "title");
    r.orvanta1Id = optionalString(json, "orvanta1Id");
    r.includeAdministration = numericIntList(json, "includeAdministration");
    r.sort = lenientInt(json, "sort", 0);
    r.needRecalc = optionalBool(json, "needRecalc", true);
    // Milliseconds since the Unix epoch. Without the key dateRecalc stays unset, which is not the
    // same as the time 0.
    if (const std::optional<qint64> ms = lenientIntOrNone(json, "dateRecalc"))
        r.dateRecalc = QDateTime::fromMSecsSinceEpoch(*ms);
    // This date has no unset state on the wire: a missing key reads as the epoch itself, the start
    // of 1970 in UTC.
    r.dateUpdate = QDateTime::fromMSecsSinceEpoch(lenientInt(json, "dateUpdate", 0));
    r.useForCalculatedForms = optionalBool(json, "useForCalculatedForms", false);
    return r;
}

Json summaryReportToJson(const SummaryReport &report)
{
    Json j = Json::object();
    j["id"] = report.id;
    j["title"] = report.title;
    j["orvanta1Id"] = report.orvanta1Id;
    j["includeAdministration"] = intListJson(report.includeAdministration);
    j["sort"] = report.sort;
    j["needRecalc"] = report.needRecalc;
    // Left out when unset, which the reader turns back into an unset date.
    if (report.dateRecalc)
        j["dateRecalc"] = report.dateRecalc->toMSecsSinceEpoch();
    // A round trip keeps the instant to the millisecond but not the time zone, since the reader
    // builds a local time.
    j["dateUpdate"] = report.dateUpdate.toMSecsSinceEpoch();
    j["useForCalculatedForms"] = report.useForCalculatedForms;
    return j;
}

Json subReportToJson(const SubReport &report)
{
    Json j = Json::object();
    j["id"] = report.id;
    j["title"] = report.title;
    j["sort"] = report.sort;
    return j;
}

SubReport subReportFromJson(const Json &json)
{
    SubReport r;
    r.id = requiredInt(json, "id");
    r.title = requiredString(json, "title");
    r.sort = requiredInt(json, "sort");
    return r;
}

IndicatorMethodologyRecord indicatorMethodologyRecordFromJson(const Json &json)
{
    IndicatorMethodologyRecord r;
    // A missing id or sort becomes 0 here, where the administration and medical type readers
    // insist on an id.
    r.id = lenientInt(json, "id", 0);
    r.title = optionalString(json, "title");
    r.parentId = lenientIntOrNone(json, "parentId");
    r.sort = lenientInt(json, "sort", 0);
    return r;
}

Json indicatorMethodologyRecordToJson(const IndicatorMethodologyRecord &record)
{
    Json j = Json::object();
    j["id"] = record.id;
    j["title"] = record.title;
    j["parentId"] = optionalJson(record.parentId);
    j["sort"] = record.sort;
    return j;
}

IndicatorMethodologyTreeNode indicatorMethodologyTreeNodeFromJson(const Json &json)
{
    IndicatorMethodologyTreeNode n;
    // A node without a record is kept with a default one, where the other two trees fail, and its
    // children are still read.
    if (const Json *record = optionalObject(json, "record"))
        n.record = indicatorMethodologyRecordFromJson(*record);
    n.children = childList<IndicatorMethodologyTreeNode>(json, indicatorMethodologyTreeNodeFromJson);
    return n;
}

Json indicatorMethodologyTreeNodeToJson(const IndicatorMethodologyTreeNode &node)
{
    Json j = Json::object();
    j["record"] = indicatorMethodologyRecordToJson(node.record);
    j["children"] = childrenJson(node.children, indicatorMethodologyTreeNodeToJson);
    return j;
}

QList<IndicatorMethodologyTreeNode> indicatorMethodologyTreeFromJsonList(const Json &list)
{
    return objectList<IndicatorMethodologyTreeNode>(list, "tree", indicatorMethodologyTreeNodeFromJson);
}

IndicatorAxisTitle indicatorAxisTitleFromJson(const Json &json)
{
    IndicatorAxisTitle t;
    t.id = lenientInt(json, "id", 0);
    t.indicatorsId = lenientInt(json, "indicatorsId", 0);
    // A title without a type belongs to a row.
    t.type = indicatorTitleAxisTypeFromName(optionalString(json, "type", QStringLiteral("row")));
    t.axisIndex = lenientInt(json, "axisIndex", 0);
    t.title = optionalString(json, "title");
    // The size falls back to 80, not to 0 like the other numbers of this record.
    t.size = lenientInt(json, "size", 80);
    return t;
}

Json indicatorAxisTitleToJson(const IndicatorAxisTitle &title)
{
    Json j = Json::object();
    j["id"] = title.id;
    j["indicatorsId"] = title.indicatorsId;
    j["type"] = indicatorTitleAxisTypeName(title.type);
    j["axisIndex"] = title.axisIndex;
    j["title"] = title.title;
    j["size"] = title.size;
    return j;
}

IndicatorFormulaCell indicatorFormulaCellFromJson(const Json &json)
{
    IndicatorFormulaCell c;
    c.id = lenientInt(json, "id", 0);
    c.indicatorsId = lenientInt(json, "indicatorsId", 0);
    c.row = lenientInt(json, "row", 0);
    c.column = lenientInt(json, "column", 0);
    // The formula stays optional, so a cell without one can be told from a cell whose formula is
    // an empty text.
    c.formula = optionalStringOrNone(json, "formula");
    return c;
}

Json indicatorFormulaCellToJson(const IndicatorFormulaCell &cell)
{
    Json j = Json::object();
    j["id"] = cell.id;
    j["indicatorsId"] = cell.indicatorsId;
    j["row"] = cell.row;
    j["column"] = cell.column;
    j["formula"] = optionalJson(cell.formula);
    return j;
}

IndicatorFormulaReplaceScope indicatorFormulaReplaceScopeFromJson(const QString &text)
{
    // Only the two narrower scopes are compared. The word for the whole table drops out of the
    // loop and gets the same result as an unknown word.
    for (IndicatorFormulaReplaceScope s : {IndicatorFormulaReplaceScope::selectedColumn,
                                           IndicatorFormulaReplaceScope::selectedRow})
        if (text == indicatorFormulaReplaceScopeName(s))
            return s;
    return IndicatorFormulaReplaceScope::allFormulasInTable;
}

IndicatorFormulaReplaceScope indicatorFormulaReplaceScopeFromJson(const Json &value)
{
    // Null, a number or an object gives the whole-table scope without any comparison; a text goes
    // to the overload above.
    return value.is_string() ? indicatorFormulaReplaceScopeFromJson(value.get<QString>())
                             : IndicatorFormulaReplaceScope::allFormulasInTable;
}
