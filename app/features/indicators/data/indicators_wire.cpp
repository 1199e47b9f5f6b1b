/*
 * Translates indicator trees, axis titles, formula cells, request bodies and hospital cell values
 * between C++ values and JSON, and builds the route paths they travel on. A writer puts its
 * payload under a fixed key and the matching reader looks up the same key, so the two must change
 * together. List answers read a missing key as empty, whereas request bodies are read more
 * strictly and can fail on a wrong type. The functions in the held namespace forward to their
 * namesakes and return the result as a JsonHolder. Nothing here keeps state between calls.
 */
#include "features/indicators/data/indicators_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "features/form_data_entry/data/form_data_entry_wire.h"

#include <algorithm>

using namespace json;

IndicatorMethodologyRecord indicatorMethodologyRecordFromJson(const Json &json)
{
    IndicatorMethodologyRecord r;
    r.id = lenientInt(json, "id", 0);
    r.title = strictString(json, "title");
    // Read as an optional, so a root stays distinct from a record whose parent has id 0.
    r.parentId = lenientOptInt(json, "parentId");
    r.sort = lenientInt(json, "sort", 0);
    return r;
}

Json indicatorMethodologyRecordToJson(const IndicatorMethodologyRecord &record)
{
    Json j = Json::object();
    j["id"] = record.id;
    j["title"] = record.title;
    // The key is written for roots too, unlike in insertBody, which leaves it out when there is no
    // parent.
    j["parentId"] = optionalJson(record.parentId);
    j["sort"] = record.sort;
    return j;
}

IndicatorMethodologyTreeNode indicatorMethodologyTreeNodeFromJson(const Json &json)
{
    IndicatorMethodologyTreeNode n;
    // A node without a record keeps a default one, and its children are still read.
    if (const Json *record = strictObject(json, "record"))
        n.record = indicatorMethodologyRecordFromJson(*record);
    // The function hands itself to childList as the reader, so the whole subtree is built
    // recursively.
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

// Expects the bare list; treeFromAnswer is the one that takes it out of the answer object. The
// "tree" argument only names the list for objectList.
QList<IndicatorMethodologyTreeNode> indicatorMethodologyTreeFromJsonList(const Json &list)
{
    return objectList<IndicatorMethodologyTreeNode>(list, "tree", indicatorMethodologyTreeNodeFromJson);
}

IndicatorAxisTitle indicatorAxisTitleFromJson(const Json &json)
{
    IndicatorAxisTitle t;
    t.id = lenientInt(json, "id", 0);
    t.indicatorsId = lenientInt(json, "indicatorsId", 0);
    t.type = indicatorTitleAxisTypeFromName(strictString(json, "type", QStringLiteral("row")));
    t.axisIndex = lenientInt(json, "axisIndex", 0);
    t.title = strictString(json, "title");
    // The fallback of 80 is the same as in axisTitleRequestFromBody and in the AxisTitleRequest
    // default; change them together, or a title without a size will differ by the way it arrived.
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
    // Kept optional so that a cell without a formula is not confused with one whose formula is a
    // text.
    c.formula = strictOptString(json, "formula");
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
    // Only two scopes are compared because the third is the result of falling through. A new scope
    // has to be added to this list, otherwise its own name would read as allFormulasInTable.
    for (IndicatorFormulaReplaceScope s : {IndicatorFormulaReplaceScope::selectedColumn,
                                           IndicatorFormulaReplaceScope::selectedRow})
        if (text == indicatorFormulaReplaceScopeName(s))
            return s;
    return IndicatorFormulaReplaceScope::allFormulasInTable;
}

IndicatorFormulaReplaceScope indicatorFormulaReplaceScopeFromJson(const Json &value)
{
    // A number, object or null widens to the whole table here instead of failing the request.
    return value.is_string() ? indicatorFormulaReplaceScopeFromJson(value.get<QString>())
                             : IndicatorFormulaReplaceScope::allFormulasInTable;
}

namespace indicators_wire {

namespace {

const QString kBase = QStringLiteral("/indicators");

// Joins the base, the id and an optional tail: idPath(7, "/titles") gives "/indicators/7/titles".
// The tail must bring its own leading slash and stay within Latin-1.
QString idPath(qint64 id, const char *tail = "")
{
    return kBase + QLatin1Char('/') + QString::number(id) + QLatin1String(tail);
}

// QSet has no defined iteration order, so the values are sorted to make equal sets produce equal
// bodies: {9, 2, 5} is written as [2, 5, 9].
Json intSetJson(const QSet<qint64> &values)
{
    QList<qint64> list(values.begin(), values.end());
    std::sort(list.begin(), list.end());
    return intListJson(list);
}

// Appends each node before its descendants and takes the parent from the nesting. A root 1 holding
// 2, which holds 3, gives the rows 1 (no parent), 2 (parent 1) and 3 (parent 2).
template <typename Row, typename Read>
void flatten(const Json &nodes, std::optional<qint64> parent, QList<Row> &out, Read read)
{
    if (!nodes.is_array())
        return;
    for (const Json &node : nodes) {
        if (!node.is_object())
            continue;
        const Json *record = member(node, "record");
        // A node without a usable record is dropped together with its subtree, since its children
        // would have no row to hang under.
        if (!record || !record->is_object())
            continue;
        Row row = read(*record);
        // Overwrites whatever parent the reader set, so the nesting alone decides it.
        row.parentId = parent;
        out.append(row);
        if (const Json *children = member(node, "children"))
            flatten(*children, row.id, out, read);
    }
}

} // namespace

QString treePath() { return kBase + QStringLiteral("/tree"); }
QString collectionPath() { return kBase; }
QString nodePath(qint64 id) { return idPath(id); }
QString titlesPath(qint64 id) { return idPath(id, "/titles"); }
QString titlesInsertPath(qint64 id) { return idPath(id, "/titles/insert"); }
QString formulasPath(qint64 id) { return idPath(id, "/formulas"); }
QString bulkReplacePath(qint64 id) { return idPath(id, "/formulas/bulk-replace"); }
QString exportTextPath(qint64 id) { return idPath(id, "/export-text"); }
QString importTextPath(qint64 id) { return idPath(id, "/import-text"); }
// This path and the summary reports path have roots of their own and do not start with kBase.
QString medicalTypesTreePath() { return QStringLiteral("/medical-types/tree"); }
QString summaryReportsPath() { return QStringLiteral("/summary-reports"); }

Json treeAnswer(const QList<IndicatorMethodologyTreeNode> &tree)
{
    Json list = Json::array();
    for (const IndicatorMethodologyTreeNode &node : tree)
        list.push_back(indicatorMethodologyTreeNodeToJson(node));
    Json body = Json::object();
    // The list is moved because it is not needed afterwards, which spares a deep copy of the tree.
    body["tree"] = std::move(list);
    return body;
}

QList<IndicatorMethodologyTreeNode> treeFromAnswer(const Json &answer)
{
    const Json *list = member(answer, "tree");
    // An answer without "tree" means an empty tree, not a failure.
    return list ? indicatorMethodologyTreeFromJsonList(*list) : QList<IndicatorMethodologyTreeNode>();
}

Json titlesAnswer(const QList<IndicatorAxisTitle> &titles)
{
    Json list = Json::array();
    for (const IndicatorAxisTitle &t : titles)
        list.push_back(indicatorAxisTitleToJson(t));
    Json body = Json::object();
    body["titles"] = std::move(list);
    return body;
}

QList<IndicatorAxisTitle> titlesFromAnswer(const Json &answer)
{
    const Json *list = member(answer, "titles");
    return list ? objectList<IndicatorAxisTitle>(*list, "titles", indicatorAxisTitleFromJson)
                : QList<IndicatorAxisTitle>();
}

Json formulasAnswer(const QList<IndicatorFormulaCell> &cells)
{
    Json list = Json::array();
    for (const IndicatorFormulaCell &c : cells)
        list.push_back(indicatorFormulaCellToJson(c));
    Json body = Json::object();
    body["formulas"] = std::move(list);
    return body;
}

QList<IndicatorFormulaCell> formulasFromAnswer(const Json &answer)
{
    const Json *list = member(answer, "formulas");
    return list ? objectList<IndicatorFormulaCell>(*list, "formulas", indicatorFormulaCellFromJson)
                : QList<IndicatorFormulaCell>();
}

Json insertBody(std::optional<qint64> parentId, const QString &title)
{
    Json body = Json::object();
    body["title"] = title;
    // A root insert carries no "parentId" at all, which insertRequestFromBody reads back as no
    // parent.
    if (parentId)
        body["parentId"] = *parentId;
    return body;
}

Json titleBody(const QString &title)
{
    Json body = Json::object();
    body["title"] = title;
    return body;
}

Json axisTitleBody(IndicatorTitleAxisType type, qint64 axisIndex, const QString &title, qint64 size)
{
    Json body = Json::object();
    body["type"] = indicatorTitleAxisTypeName(type);
    body["axisIndex"] = axisIndex;
    body["title"] = title;
    body["size"] = size;
    return body;
}

Json formulaBody(qint64 row, qint64 column, const std::optional<QString> &formula)
{
    Json body = Json::object();
    body["row"] = row;
    body["column"] = column;
    // The key stays in the body even when there is no formula, so a cleared cell is still stated
    // explicitly.
    body["formula"] = optionalJson(formula);
    return body;
}

Json bulkReplaceBody(const QString &search, const QString &replace, IndicatorFormulaReplaceScope scope,
                     std::optional<qint64> focusRowAxis, std::optional<qint64> focusColAxis,
                     const QSet<qint64> &visibleRowAxes, const QSet<qint64> &visibleColAxes)
{
    Json body = Json::object();
    body["search"] = search;
    body["replace"] = replace;
    body["scope"] = indicatorFormulaReplaceScopeName(scope);
    // The visible axes are always sent, even as empty lists, while the focus axes below are sent
    // only when set; lenientFocus reads a missing one as none.
    body["visibleRowAxes"] = intSetJson(visibleRowAxes);
    body["visibleColAxes"] = intSetJson(visibleColAxes);
    if (focusRowAxis)
        body["focusRowAxis"] = *focusRowAxis;
    if (focusColAxis)
        body["focusColAxis"] = *focusColAxis;
    return body;
}

Json textBody(const QString &text)
{
    Json body = Json::object();
    body["text"] = text;
    return body;
}

Json idAnswer(qint64 id)
{
    Json body = Json::object();
    body["id"] = id;
    return body;
}

// Has no fallback, unlike replacedCountFromAnswer: a made-up 0 could be taken by the caller for
// the id of a real row.
qint64 idFromAnswer(const Json &answer)
{
    const Json *id = member(answer, "id");
    const auto value = id ? truncatedInt(*id) : std::nullopt;
    // Relies on typeError not returning, since the line after it dereferences the optional.
    if (!value)
        typeError("id", QStringLiteral("число"));
    return *value;
}

Json okAnswer()
{
    Json body = Json::object();
    body["ok"] = true;
    return body;
}

Json replacedCountAnswer(int count)
{
    Json body = Json::object();
    body["replacedCount"] = count;
    return body;
}

int replacedCountFromAnswer(const Json &answer)
{
    const Json *count = member(answer, "replacedCount");
    // A missing or unreadable count is reported as 0, and a fractional one is cut, so 12.7 gives
    // 12. The narrowing to int comes after the 64-bit read.
    return static_cast<int>((count ? truncatedInt(*count) : std::nullopt).value_or(0));
}

Json textAnswer(const QString &text)
{
    Json body = Json::object();
    body["text"] = text;
    return body;
}

QString textFromAnswer(const Json &answer)
{
    return readString(answer, "text");
}

QList<IndicatorsMedicalTypeFlatRow> medicalTypeRowsFromTreeAnswer(const Json &answer)
{
    QList<IndicatorsMedicalTypeFlatRow> out;
    if (const Json *tree = member(answer, "tree"))
        flatten(*tree, std::nullopt, out, [](const Json &r) {
            // The last field is only a placeholder, as flatten replaces the parent right after
            // this reader returns.
            return IndicatorsMedicalTypeFlatRow{lenientInt(r, "id", 0), readString(r, "type"),
                                                lenientInt(r, "sort", 0), std::nullopt};
        });
    return out;
}

QList<SummaryReportListEntry> summaryReportsFromAnswer(const Json &answer)
{
    QList<SummaryReportListEntry> out;
    const Json *reports = member(answer, "reports");
    if (!reports || !reports->is_array())
        return out;
    for (const Json &item : *reports) {
        // Items that are no objects are skipped, but an object without a readable id is kept with
        // id 0.
        if (!item.is_object())
            continue;
        SummaryReportListEntry entry;
        const Json *id = member(item, "id");
        entry.id = (id ? truncatedInt(*id) : std::nullopt).value_or(0);
        entry.title = readString(item, "title");
        // Elements that are no numbers are left out one by one without losing the rest of the
        // list, and fractions are cut: [4.9, "x", 7] gives 4 and 7.
        if (const Json *nodes = member(item, "includeAdministration"); nodes && nodes->is_array())
            for (const Json &n : *nodes)
                if (n.is_number())
                    entry.includeAdministration.append(static_cast<qint64>(n.get<double>()));
        out.append(entry);
    }
    return out;
}

// For table 12 this gives "/indicators/tables/12/cells-by-hospital"; the id sits after "/tables/"
// and so does not fit idPath.
QString cellsByHospitalPath(qint64 tableId)
{
    return kBase + QStringLiteral("/tables/") + QString::number(tableId) + QStringLiteral("/cells-by-hospital");
}

Json hospitalIdsBody(const QList<qint64> &ids, const std::optional<QSet<QString>> &onlyKeys)
{
    Json body = Json::object();
    body["hospitalIds"] = intListJson(ids);
    // No set and an empty set are different requests: the first omits "cells", the second sends an
    // empty list, and cellKeysFromBody restores the same distinction.
    if (onlyKeys) {
        QStringList keys(onlyKeys->begin(), onlyKeys->end());
        // Sorting only makes the body repeatable. The order is textual, so "10_1" comes before
        // "2_1".
        keys.sort();
        Json list = Json::array();
        for (const QString &key : keys)
            list.push_back(key);
        body["cells"] = std::move(list);
    }
    return body;
}

std::optional<QSet<QString>> cellKeysFromBody(const Json &body)
{
    const Json *list = strictList(body, "cells");
    if (!list)
        return std::nullopt;
    QSet<QString> keys;
    for (const Json &item : *list) {
        if (!item.is_string())
            typeError("cells", QStringLiteral("список строк"));
        // Repeated keys collapse into one, since the result is a set.
        keys.insert(item.get<QString>());
    }
    return keys;
}

QList<qint64> hospitalIdsFromBody(const Json &body)
{
    return numericIntList(body, "hospitalIds");
}

std::optional<qint64> tableIdFromLookupAnswer(const Json &answer)
{
    const Json *id = json::member(answer, "tableId");
    return id ? json::truncatedInt(*id) : std::nullopt;
}

std::optional<ReportTableNames> tableNamesFromAnswer(const Json &answer)
{
    const auto form = json::readOptString(answer, "formName");
    const auto table = json::readOptString(answer, "tableName");
    if (!form || !table)
        return std::nullopt;
    return ReportTableNames{form->trimmed(), table->trimmed()};
}

std::optional<TableFormulaLayout> tableFormulaLayoutFromAnswer(const Json &answer)
{
    const Json *layout = json::member(answer, "layout");
    if (!layout)
        return std::nullopt;
    const FormTableLayoutForEntry read = formTableLayoutForEntryFromJson(*layout);
    // The values are filled in by position, so this order must follow the field order of
    // TableFormulaLayout; the rest of the layout read above is not passed on.
    return TableFormulaLayout{read.fixedRows, read.totalColumns, read.totalRows, read.floatType};
}

FormulaCellValues cellValuesFromAnswer(const Json &answer)
{
    FormulaCellValues out;
    if (const Json *list = member(answer, "cellValues")) {
        // Reuses the form data reader for the list, then copies its map entry by entry into the
        // type the formula code works with. cellValuesList makes the same trip backwards.
        const CellValueMap values = cellValuesFromJsonList(*list);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            out.insert(it.key(), it.value());
    }
    return out;
}

namespace {
Json cellValuesList(const FormulaCellValues &values)
{
    CellValueMap map;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        map.insert(it.key(), it.value());
    return cellValuesMapToJsonList(map);
}
} // namespace

Json cellValuesAnswer(const FormulaCellValues &values)
{
    Json body = Json::object();
    body["cellValues"] = cellValuesList(values);
    return body;
}

Json cellValuesByHospitalAnswer(const QHash<qint64, FormulaCellValues> &values)
{
    QList<qint64> ids = values.keys();
    // Hospitals are written in ascending id order because QHash keys come in no fixed order; the
    // cells inside a hospital keep the order of their map.
    std::sort(ids.begin(), ids.end());
    Json list = Json::array();
    for (qint64 id : ids) {
        // Flat triples (column, row, value): a breakdown carries hundreds of
        // thousands of cells, and an object per cell would dominate its time.
        Json cells = Json::array();
        const FormulaCellValues &map = values[id];
        // The JSON value has no reserve of its own, so the array beneath it is reached directly.
        // Each cell takes three elements: 200 cells reserve 600.
        cells.get_ref<Json::array_t &>().reserve(size_t(map.size()) * 3);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // Splits the "<column>_<row>" key at the first underscore, so "3_12" with value 4.5
            // becomes 3, 12, 4.5. Column comes first, and the reader depends on that order.
            const qsizetype sep = it.key().indexOf(QLatin1Char('_'));
            cells.push_back(it.key().left(sep).toLongLong());
            cells.push_back(it.key().mid(sep + 1).toLongLong());
            cells.push_back(it.value());
        }
        Json item = Json::object();
        item["hospitalId"] = id;
        item["cells"] = std::move(cells);
        list.push_back(std::move(item));
    }
    Json body = Json::object();
    body["cellValuesByHospital"] = std::move(list);
    return body;
}

QHash<qint64, FormulaCellValues> cellValuesByHospitalFromAnswer(const Json &answer)
{
    QHash<qint64, FormulaCellValues> out;
    const Json *list = member(answer, "cellValuesByHospital");
    if (!list || !list->is_array())
        return out;
    for (const Json &item : *list) {
        const Json *id = member(item, "hospitalId");
        const auto hospital = id ? truncatedInt(*id) : std::nullopt;
        const Json *cells = member(item, "cells");
        // An item lacking its hospital or its cell list is skipped alone, and the other hospitals
        // are still read.
        if (!hospital || !cells || !cells->is_array())
            continue;
        // Creates the entry before any cell is read, so a hospital with an empty list still
        // appears in the result. If an id occurs twice, both items fill one map and the later
        // value of a cell wins.
        FormulaCellValues &map = out[*hospital];
        map.reserve(qsizetype(cells->size() / 3));
        // Comparing i + 2 with the size avoids an unsigned underflow on short lists and ignores an
        // incomplete tail: seven elements yield two triples.
        for (size_t i = 0; i + 2 < cells->size(); i += 3) {
            const Json &c = (*cells)[i];
            const Json &r = (*cells)[i + 1];
            const Json &v = (*cells)[i + 2];
            // Column and row must be JSON integers, so even 3.0 is refused there, while the value
            // may be any number. A bad triple is skipped without shifting the ones after it.
            if (!c.is_number_integer() || !r.is_number_integer() || !v.is_number())
                continue;
            // Restores the key that cellValuesByHospitalAnswer split: 3 and 12 become "3_12"
            // again.
            map.insert(QString::number(c.get<qint64>()) + QLatin1Char('_') + QString::number(r.get<qint64>()),
                       v.get<double>());
        }
    }
    return out;
}

} // namespace indicators_wire

namespace indicators_wire {

namespace {

// A body number of any kind, cut toward zero; absent or null gives none;
// another JSON type, or a number no 64-bit integer holds, fails the request.
std::optional<qint64> requestOptInt(const Json &body, const char *key)
{
    const Json *value = json::member(body, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        json::typeError(key, QStringLiteral("число"));
    // The type was checked above, so an empty result can only mean a number out of range: 7.9
    // gives 7, while 1e30 fails.
    const std::optional<qint64> n = json::truncatedInt(*value);
    if (!n)
        json::typeError(key, QStringLiteral("число в пределах 64-битного целого"));
    return n;
}

// The default covers only an absent or null value; a text still fails in requestOptInt.
qint64 requestInt(const Json &body, const char *key, qint64 def)
{
    return requestOptInt(body, key).value_or(def);
}

// The forgiving counterpart of requestOptInt: a text or a number beyond 64 bits gives none instead
// of failing the request.
std::optional<qint64> lenientFocus(const Json &body, const char *key)
{
    const Json *value = json::member(body, key);
    return value && value->is_number() ? json::truncatedInt(*value) : std::nullopt;
}

QSet<qint64> requestIntSet(const Json &body, const char *key)
{
    const QList<qint64> list = json::numericIntList(body, key);
    return QSet<qint64>(list.begin(), list.end());
}

qint64 requiredRequestInt(const Json &body, const char *key)
{
    // Presence is tested first because requestInt would quietly turn a missing key into 0. Past
    // this check the 0 passed below is never used.
    if (!json::member(body, key))
        throw AppError(QString::fromLatin1(key) + QStringLiteral(": обязательное поле"),
                       AppError::Kind::InvalidArgument);
    return requestInt(body, key, 0);
}

} // namespace

InsertRequest insertRequestFromBody(const Json &body)
{
    InsertRequest r;
    r.title = json::strictString(body, "title");
    r.parentId = requestOptInt(body, "parentId");
    return r;
}

QString titleFromBody(const Json &body)
{
    return json::strictString(body, "title");
}

QString textFromBody(const Json &body)
{
    return json::strictString(body, "text");
}

AxisTitleRequest axisTitleRequestFromBody(const Json &body)
{
    AxisTitleRequest r;
    // A missing type means a row title, matching the default of AxisTitleRequest.
    r.type = indicatorTitleAxisTypeFromName(json::strictString(body, "type", QStringLiteral("row")));
    r.axisIndex = requestInt(body, "axisIndex", 0);
    r.title = json::strictString(body, "title");
    r.size = requestInt(body, "size", 80);
    return r;
}

FormulaCellRequest formulaCellRequestFromBody(const Json &body)
{
    FormulaCellRequest r;
    // The row is checked before the column, so a body lacking both is reported by its "row".
    r.row = requiredRequestInt(body, "row");
    r.column = requiredRequestInt(body, "column");
    r.formula = json::strictOptString(body, "formula");
    return r;
}

BulkReplaceRequest bulkReplaceRequestFromBody(const Json &body)
{
    BulkReplaceRequest r;
    r.search = json::strictString(body, "search");
    r.replace = json::strictString(body, "replace");
    // Without a scope the field keeps the default of BulkReplaceRequest, which is the whole table.
    if (const Json *scope = json::member(body, "scope"))
        r.scope = indicatorFormulaReplaceScopeFromJson(*scope);
    r.focusRowAxis = lenientFocus(body, "focusRowAxis");
    r.focusColAxis = lenientFocus(body, "focusColAxis");
    // The visible axes are read strictly, unlike the focus axes above, and duplicates collapse in
    // the set.
    r.visibleRowAxes = requestIntSet(body, "visibleRowAxes");
    r.visibleColAxes = requestIntSet(body, "visibleColAxes");
    return r;
}

} // namespace indicators_wire

namespace indicators_wire::held {

JsonHolder treeAnswer(const QList<IndicatorMethodologyTreeNode> &tree)
{
    // The qualification is essential: inside this namespace a plain treeAnswer would find this
    // very function and recurse without end. The same goes for the other wrappers below.
    return indicators_wire::treeAnswer(tree);
}

JsonHolder titlesAnswer(const QList<IndicatorAxisTitle> &titles)
{
    return indicators_wire::titlesAnswer(titles);
}

JsonHolder formulasAnswer(const QList<IndicatorFormulaCell> &cells)
{
    return indicators_wire::formulasAnswer(cells);
}

JsonHolder insertBody(std::optional<qint64> parentId, const QString &title)
{
    return indicators_wire::insertBody(parentId, title);
}

JsonHolder titleBody(const QString &title)
{
    return indicators_wire::titleBody(title);
}

JsonHolder axisTitleBody(IndicatorTitleAxisType type, qint64 axisIndex, const QString &title, qint64 size)
{
    return indicators_wire::axisTitleBody(type, axisIndex, title, size);
}

JsonHolder formulaBody(qint64 row, qint64 column, const std::optional<QString> &formula)
{
    // Row and column share a type, so swapping them would compile and address another cell.
    return indicators_wire::formulaBody(row, column, formula);
}

JsonHolder bulkReplaceBody(const QString &search, const QString &replace, IndicatorFormulaReplaceScope scope,
                           std::optional<qint64> focusRowAxis, std::optional<qint64> focusColAxis,
                           const QSet<qint64> &visibleRowAxes, const QSet<qint64> &visibleColAxes)
{
    // The focus pair and the visible pair each hold two arguments of one type, rows before
    // columns; the compiler would not notice an exchange.
    return indicators_wire::bulkReplaceBody(search, replace, scope, focusRowAxis, focusColAxis, visibleRowAxes,
                                            visibleColAxes);
}

JsonHolder textBody(const QString &text)
{
    return indicators_wire::textBody(text);
}

JsonHolder idAnswer(qint64 id)
{
    return indicators_wire::idAnswer(id);
}

JsonHolder okAnswer()
{
    return indicators_wire::okAnswer();
}

JsonHolder replacedCountAnswer(int count)
{
    return indicators_wire::replacedCountAnswer(count);
}

JsonHolder textAnswer(const QString &text)
{
    return indicators_wire::textAnswer(text);
}

JsonHolder hospitalIdsBody(const QList<qint64> &ids, const std::optional<QSet<QString>> &onlyKeys)
{
    // Passes the optional through untouched, so the difference between no key filter and an empty
    // one survives.
    return indicators_wire::hospitalIdsBody(ids, onlyKeys);
}

JsonHolder cellValuesByHospitalAnswer(const QHash<qint64, FormulaCellValues> &values)
{
    return indicators_wire::cellValuesByHospitalAnswer(values);
}

} // namespace indicators_wire::held
