#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "features/form_data_entry/data/form_data_entry_wire.h"
#include "shared/data/form_table_cell_coordinates.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/data/form_data_file_codec.h"
#include "shared/services/formula/multi_table_formula_evaluator.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <cmath>
#include <tuple>

namespace paths = form_data_entry_paths;

namespace {

[[noreturn]] void localOnly(const char *operation)
{
    throw AppError::state(QStringLiteral("%1: доступно только при работе с локальной базой года")
                              .arg(QLatin1String(operation)));
}

ApiQuery hospitalQuery(qint64 hospitalId)
{
    return {{QStringLiteral("hospitalId"), QString::number(hospitalId)}};
}

// The fill context with its cells as runs, the form our reader takes
// without a value tree.
ApiQuery withCellRuns(ApiQuery query)
{
    query.append({QString::fromLatin1(kFillContextCellsQuery), QString::fromLatin1(kFillContextCellsRuns)});
    return query;
}

ApiQuery reportQuery(qint64 reportId)
{
    return {{QStringLiteral("reportId"), QString::number(reportId)}};
}

const Json &emptyList()
{
    static const Json list = Json::array();
    return list;
}

const Json &listOf(const Json &answer, const char *key)
{
    const Json *list = json::member(answer, key);
    return list && list->is_array() ? *list : emptyList();
}

CellValueMap cellValuesOf(const Json &answer)
{
    const Json *list = json::member(answer, "cellValues");
    return list ? cellValuesFromJsonList(*list) : CellValueMap();
}

bool isStorable(double value)
{
    return !(std::fabs(value) < 1e-12);
}

// JSON has no not-a-number: such a change would arrive as no number and be
// dropped while the rest is written. The local store refuses the whole
// batch; so does this one, before anything is sent.
void refuseNonFinite(const QList<CellValueChange> &changes)
{
    for (const CellValueChange &c : changes)
        if (!std::isfinite(c.value))
            throw AppError::invalidArgument(QStringLiteral("value"), QStringLiteral("Значение ячейки не число"),
                                            QString::number(c.value));
}

bool isNotFound(const HttpClientError &e)
{
    return e.type() == HttpClientError::Type::BadResponse && e.statusCode() == 404;
}

// A write the server's store refuses (400 with the store's own text, such
// as a fraction for a whole-number table) fails here as it fails locally:
// the same kind and the same message, which the screens show.
template <typename Call>
void asStoreRefusal(Call call)
{
    try {
        call();
    } catch (const HttpClientError &e) {
        const Json &answer = e.responseBody();
        const Json *text = answer.is_object() ? json::member(answer, "error") : nullptr;
        if (e.type() == HttpClientError::Type::BadResponse && e.statusCode() == 400 && text && text->is_string())
            throw AppError(text->get<QString>(), AppError::Kind::InvalidArgument);
        throw;
    }
}

} // namespace

RemoteFormDataEntryRepository::RemoteFormDataEntryRepository(OrvantaApiClient &client) : _client(client)
{
}

// --- Cell values ----------------------------------------------------------------

CellValueMap RemoteFormDataEntryRepository::loadCellValues(qint64 hospitalId, qint64 tableId, int)
{
    return cellValuesOf(_client.getJson(paths::tableCells(tableId), hospitalQuery(hospitalId)));
}

CellValueMap RemoteFormDataEntryRepository::loadSummaryCellValues(qint64 summaryReportId, qint64 tableId, int year)
{
    const auto context = loadSummaryTableFillContext(summaryReportId, tableId, year);
    return context ? cellValueMapOf(context->cellValues) : CellValueMap();
}

QMap<qint64, CellValueMap> RemoteFormDataEntryRepository::loadDataCellValuesForHospitals(const QList<qint64> &,
                                                                                        qint64, int)
{
    localOnly("loadDataCellValuesForHospitals");
}

void RemoteFormDataEntryRepository::putCellValuesBatch(const QList<CellValueChange> &changes, qint64 hospitalId,
                                                       qint64 tableId, int)
{
    if (changes.isEmpty())
        return;
    refuseNonFinite(changes);
    asStoreRefusal([&] {
        _client.patchJson(paths::tableCells(tableId), cellChangesToJsonBody(changes), hospitalQuery(hospitalId));
    });
}

void RemoteFormDataEntryRepository::putSummaryCellValuesBatch(const QList<CellValueChange> &changes, qint64 reportId,
                                                              qint64 summaryReportId, qint64 tableId, int)
{
    if (changes.isEmpty())
        return;
    refuseNonFinite(changes);
    asStoreRefusal([&] {
        _client.patchJson(paths::summaryTableCells(summaryReportId, tableId), cellChangesToJsonBody(changes),
                          reportQuery(reportId));
    });
}

void RemoteFormDataEntryRepository::replaceCellValuesForTable(const CellValueMap &values, qint64 hospitalId,
                                                              qint64 tableId, int)
{
    Json body = Json::object();
    body["cellValues"] = cellValuesMapToJsonList(values);
    asStoreRefusal([&] { _client.putJson(paths::tableCells(tableId), body, hospitalQuery(hospitalId)); });
}

void RemoteFormDataEntryRepository::replaceSummaryCellValuesForTable(const CellValueMap &values,
                                                                     qint64 summaryReportId, qint64 tableId, int)
{
    // One request, cleared and written in one transaction on the server: a
    // clear followed by a failed batch would leave the table empty.
    QList<CellValueChange> changes;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const auto key = parseCellValueKey(it.key());
        if (key && isStorable(it.value()))
            changes.append({key->first, key->second, it.value()});
    }
    Json body = cellChangesToJsonBody(changes);
    body["replace"] = true;
    asStoreRefusal([&] { _client.patchJson(paths::summaryTableCells(summaryReportId, tableId), body, reportQuery(0)); });
}

void RemoteFormDataEntryRepository::clearCellValuesForTable(qint64 hospitalId, qint64 tableId, int)
{
    _client.deleteJson(paths::tableCells(tableId), std::nullopt, hospitalQuery(hospitalId));
}

void RemoteFormDataEntryRepository::clearSummaryCellValuesForTable(qint64 reportId, qint64 summaryReportId,
                                                                   qint64 tableId, int)
{
    _client.deleteJson(paths::summaryTableCells(summaryReportId, tableId), std::nullopt, reportQuery(reportId));
}

// --- Layout, fill context, single reads ---------------------------------------------

std::optional<FormTableLayoutForEntry> RemoteFormDataEntryRepository::loadTableLayout(qint64 tableId)
{
    // The server answers a table without a layout with 404; the store's
    // answer for it is none, as locally.
    Json answer;
    try {
        answer = _client.getJson(paths::tableLayout(tableId));
    } catch (const HttpClientError &e) {
        if (isNotFound(e))
            return std::nullopt;
        throw;
    }
    const Json *layout = json::member(answer, "layout");
    if (!layout || !layout->is_object())
        return std::nullopt;
    return formTableLayoutForEntryFromJson(*layout);
}

std::optional<FormTableFillContext> RemoteFormDataEntryRepository::loadTableFillContext(qint64 hospitalId,
                                                                                        qint64 tableId, int)
{
    try {
        return formTableFillContextFromJsonText(
            _client.getJsonText(paths::tableFillContext(tableId), withCellRuns(hospitalQuery(hospitalId))));
    } catch (const HttpClientError &e) {
        if (isNotFound(e))
            return std::nullopt;
        throw;
    }
}

std::optional<FormTableFillContext> RemoteFormDataEntryRepository::loadSummaryTableFillContext(qint64 summaryReportId,
                                                                                               qint64 tableId, int)
{
    try {
        return formTableFillContextFromJsonText(
            _client.getJsonText(paths::summaryTableFillContext(summaryReportId, tableId), withCellRuns({})));
    } catch (const HttpClientError &e) {
        if (isNotFound(e))
            return std::nullopt;
        throw;
    }
}

std::optional<RemoteFormDataEntryRepository::TableLookup> RemoteFormDataEntryRepository::lookUpTable(qint64 tableId)
{
    const Json forms = _client.getJson(paths::reportForms());
    for (const Json &form : listOf(forms, "forms")) {
        if (!form.is_object())
            continue;
        const qint64 formId = json::lenientInt(form, "id", 0);
        const Json tables = _client.getJson(paths::reportFormTables(formId));
        for (const Json &table : listOf(tables, "tables")) {
            if (!table.is_object() || json::lenientInt(table, "id", 0) != tableId)
                continue;
            return TableLookup{formId, json::strictString(form, "formName"), json::strictString(table, "tableName"),
                               json::strictString(table, "title")};
        }
    }
    return std::nullopt;
}

QString RemoteFormDataEntryRepository::loadTableFillScreenTitle(qint64 tableId)
{
    const auto t = lookUpTable(tableId);
    if (!t)
        return QStringLiteral("Таблица");
    return t->formName + QStringLiteral(" — ") + t->tableName + QLatin1Char(' ') + t->title;
}

std::optional<FormAndTableNames> RemoteFormDataEntryRepository::loadFormAndTableNames(qint64 tableId)
{
    const auto t = lookUpTable(tableId);
    if (!t)
        return std::nullopt;
    return FormAndTableNames{t->formName.trimmed(), t->tableName.trimmed()};
}

std::optional<qint64> RemoteFormDataEntryRepository::loadFormIdForTable(qint64 tableId)
{
    const auto t = lookUpTable(tableId);
    if (!t)
        return std::nullopt;
    return t->formId;
}

std::optional<QString> RemoteFormDataEntryRepository::loadAdministrationTitle(qint64 administrationId)
{
    try {
        const Json answer = _client.getJson(paths::administration(administrationId));
        return json::strictOptString(answer, "title");
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<Json> RemoteFormDataEntryRepository::summaryReportObject(qint64 summaryReportId)
{
    const Json answer = _client.getJson(paths::summaryReports());
    for (const Json &report : listOf(answer, "reports"))
        if (report.is_object() && json::lenientInt(report, "id", 0) == summaryReportId)
            return report;
    return std::nullopt;
}

std::optional<QString> RemoteFormDataEntryRepository::loadSummaryReportTitle(qint64 summaryReportId)
{
    const auto report = summaryReportObject(summaryReportId);
    if (!report)
        return std::nullopt;
    const QString title = json::strictString(*report, "title").trimmed();
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

QList<FormDataTableNavItem> RemoteFormDataEntryRepository::loadDataEntryTableNavigationOrder(qint64 administrationId)
{
    QList<FormDataTableNavItem> out;
    const Json answer = _client.getJson(paths::tableNavigation(administrationId));
    for (const Json &item : listOf(answer, "navItems"))
        if (item.is_object())
            out.append(formDataTableNavItemFromJson(item));
    return out;
}

QList<FormDataTableNavItem> RemoteFormDataEntryRepository::loadSummaryTableNavigationOrder(qint64 summaryReportId)
{
    const auto report = summaryReportObject(summaryReportId);
    if (!report)
        return {};
    const Json &include = listOf(*report, "includeAdministration");
    if (include.empty() || !include[0].is_number())
        return {};
    const qint64 first = include[0].is_number_integer() ? include[0].get<qint64>()
                                                        : qint64(std::trunc(include[0].get<double>()));
    return loadDataEntryTableNavigationOrder(first);
}

QList<FormTableIntraControlRule> RemoteFormDataEntryRepository::loadIntraTableControls(qint64 tableId)
{
    const auto names = loadFormAndTableNames(tableId);
    if (!names)
        return {};
    const Json answer = _client.getJson(paths::formControls(), {{QStringLiteral("kind"), QStringLiteral("intraTable")},
                                                                {QStringLiteral("filter"), QStringLiteral("byTable")},
                                                                {QStringLiteral("formName"), names->formName},
                                                                {QStringLiteral("tableName"), names->tableName}});
    QList<FormTableIntraControlRule> out;
    for (const Json &c : listOf(answer, "controls"))
        if (c.is_object())
            out.append(formTableIntraControlRuleFromListJson(c));
    return out;
}

// --- Titles, heights, widths ----------------------------------------------------------

void RemoteFormDataEntryRepository::mergeTableTitleCells(qint64 tableId, qint64 row1, qint64 col1, qint64 row2,
                                                         qint64 col2, const TableTitleStyle &style)
{
    if (row1 == row2 && col1 == col2)
        throw AppError::invalidArgument(QString(), QStringLiteral("mergeTableTitleCells: нужно ≥2 ячеек"));
    _client.postJson(paths::tableTitlesMerge(tableId), tableTitleWireObject(row1, col1, row2, col2, style));
}

void RemoteFormDataEntryRepository::upsertTableTitleCell(qint64 tableId, qint64 rowIndex, qint64 colIndex,
                                                         const TableTitleStyle &style)
{
    qint64 mergeRow = rowIndex;
    qint64 mergeCol = colIndex;
    const Json structure = _client.getJson(paths::reportFormTableStructure(tableId));
    for (const Json &t : listOf(structure, "titles")) {
        if (!t.is_object() || json::lenientInt(t, "rowIndex", 0) != rowIndex
            || json::lenientInt(t, "colIndex", 0) != colIndex)
            continue;
        mergeRow = json::lenientInt(t, "mergeToRow", rowIndex);
        mergeCol = json::lenientInt(t, "mergeToCol", colIndex);
        break;
    }
    _client.putJson(paths::reportFormTableTitles(tableId),
                    tableTitleWireObject(rowIndex, colIndex, mergeRow, mergeCol, style));
}

void RemoteFormDataEntryRepository::updateTableRowHeight(qint64 tableId, qint64 rowIndex, double height)
{
    Json body = Json::object();
    body["rowIndex"] = rowIndex;
    body["height"] = height;
    _client.putJson(paths::reportFormTableRows(tableId), body);
}

void RemoteFormDataEntryRepository::updateTableColumnWidth(qint64 tableId, qint64 colIndex, double width)
{
    Json body = Json::object();
    body["colIndex"] = colIndex;
    body["width"] = width;
    _client.putJson(paths::reportFormTableColumns(tableId), body);
}

// --- Catalogue -----------------------------------------------------------------------

QList<OrganisationTreeNode> RemoteFormDataEntryRepository::loadAdministrationTree()
{
    QList<OrganisationTreeNode> out;
    const Json answer = _client.getJson(paths::administrationTree());
    for (const Json &n : listOf(answer, "tree"))
        if (n.is_object())
            out.append(formDataAdminNodeFromJson(n));
    return out;
}

QList<FormDataFormSummary> RemoteFormDataEntryRepository::reportFormsList()
{
    QList<FormDataFormSummary> out;
    const Json answer = _client.getJson(paths::reportForms());
    for (const Json &f : listOf(answer, "forms"))
        if (f.is_object())
            out.append(formDataFormSummaryFromJson(f));
    std::stable_sort(out.begin(), out.end(), [](const FormDataFormSummary &a, const FormDataFormSummary &b) {
        return std::make_pair(a.sort, a.id) < std::make_pair(b.sort, b.id);
    });
    return out;
}

QList<FormDataFormSummary> RemoteFormDataEntryRepository::loadFormsForMedicalType(qint64 medicalTypeId)
{
    const Json answer = _client.getJson(paths::medicalTypeForms(medicalTypeId));
    QSet<qint64> effective;
    for (const Json &id : listOf(answer, "effectiveFormIds"))
        if (const auto v = json::truncatedInt(id))
            effective.insert(*v);
    QList<FormDataFormSummary> out;
    for (const FormDataFormSummary &f : reportFormsList())
        if (effective.contains(f.id))
            out.append(f);
    return out;
}

QList<FormDataFormSummary> RemoteFormDataEntryRepository::loadAllFormSummaries()
{
    return reportFormsList();
}

QList<FormDataTableSummary> RemoteFormDataEntryRepository::loadTablesForForm(qint64 formId)
{
    QList<FormDataTableSummary> out;
    const Json answer = _client.getJson(paths::reportFormTables(formId));
    for (const Json &t : listOf(answer, "tables"))
        if (t.is_object())
            out.append(formDataTableSummaryFromJson(t));
    return out;
}

QList<qint64> RemoteFormDataEntryRepository::loadTableIdsForForm(qint64 formId)
{
    QList<qint64> out;
    for (const FormDataTableSummary &t : loadTablesForForm(formId))
        out.append(t.id);
    return out;
}

QList<qint64> RemoteFormDataEntryRepository::loadAllFormTableIds()
{
    QList<qint64> out;
    const Json answer = _client.getJson(paths::reportForms());
    for (const Json &f : listOf(answer, "forms"))
        if (f.is_object())
            out.append(loadTableIdsForForm(json::lenientInt(f, "id", 0)));
    return out;
}

void RemoteFormDataEntryRepository::clearCellValuesForForm(qint64 formId, qint64 hospitalId, int year)
{
    for (qint64 id : loadTableIdsForForm(formId))
        clearCellValuesForTable(hospitalId, id, year);
}

void RemoteFormDataEntryRepository::clearCellValuesForHospital(qint64 hospitalId, int year)
{
    for (qint64 id : loadAllFormTableIds())
        clearCellValuesForTable(hospitalId, id, year);
}

// --- Formula bundles --------------------------------------------------------------------

namespace {

// The server answers at most this many tables per request; longer lists go in
// several.
constexpr qsizetype kBundleTablesPerRequest = 500;

QList<TableFormulaBundleEntry> bundleEntriesInRequests(const QList<qint64> &tableIds,
                                                       const std::function<Json(const QList<qint64> &)> &post)
{
    QList<TableFormulaBundleEntry> out;
    QSet<qint64> asked;
    QList<qint64> chunk;
    const auto send = [&] {
        if (!chunk.isEmpty())
            out.append(tableFormulaBundleEntriesFromJson(post(chunk)));
        chunk.clear();
    };
    for (qint64 id : tableIds) {
        if (asked.contains(id))
            continue;
        asked.insert(id);
        chunk.append(id);
        if (chunk.size() == kBundleTablesPerRequest)
            send();
    }
    send();
    return out;
}

} // namespace

QList<TableFormulaBundleEntry> RemoteFormDataEntryRepository::loadTableFormulaBundleEntries(
    qint64 hospitalId, const QList<qint64> &tableIds, int)
{
    return bundleEntriesInRequests(tableIds, [&](const QList<qint64> &ids) {
        return _client.postJson(paths::formulaBundles(), formulaBundlesRequestBody(ids, hospitalId));
    });
}

QList<TableFormulaBundleEntry> RemoteFormDataEntryRepository::loadSummaryTableFormulaBundleEntries(
    qint64 summaryReportId, const QList<qint64> &tableIds, int)
{
    return bundleEntriesInRequests(tableIds, [&](const QList<qint64> &ids) {
        return _client.postJson(paths::summaryFormulaBundles(summaryReportId),
                                formulaBundlesRequestBody(ids, std::nullopt));
    });
}

// --- Highlight controls, conditions -------------------------------------------------------

QList<FormTableHighlightControl> RemoteFormDataEntryRepository::loadTableHighlightControls(qint64 tableId)
{
    const auto names = loadFormAndTableNames(tableId);
    if (!names)
        return {};
    const struct {
        ApiQuery query;
        FormTableHighlightControlKind kind;
    } requests[] = {
        {{{QStringLiteral("kind"), QStringLiteral("intraTable")},
          {QStringLiteral("filter"), QStringLiteral("byTable")},
          {QStringLiteral("formName"), names->formName},
          {QStringLiteral("tableName"), names->tableName}},
         FormTableHighlightControlKind::intraTable},
        {{{QStringLiteral("kind"), QStringLiteral("interTable")},
          {QStringLiteral("filter"), QStringLiteral("all")},
          {QStringLiteral("formName"), names->formName}},
         FormTableHighlightControlKind::interTable},
        {{{QStringLiteral("kind"), QStringLiteral("interForm")}, {QStringLiteral("filter"), QStringLiteral("all")}},
         FormTableHighlightControlKind::interForm},
    };
    QList<FormTableHighlightControl> out;
    for (const auto &r : requests) {
        const Json answer = _client.getJson(paths::formControls(), r.query);
        for (const Json &c : listOf(answer, "controls"))
            if (c.is_object())
                out.append(formTableHighlightControlFromJson(c, r.kind));
    }
    return out;
}
