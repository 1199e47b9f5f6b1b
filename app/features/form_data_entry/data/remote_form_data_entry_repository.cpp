/*
 * Serves form data entry by turning each call into one or more requests through the shared API
 * client and parsing the answers with the wire helpers. Nothing is kept between calls, so a lookup
 * by table id reads the catalogue again every time. Cell writes are checked here first where they
 * go as batches, then sent so that a refusal by the server's store surfaces as an AppError. Reads
 * of a layout or a fill context turn a 404 into an empty optional, while their other HTTP errors
 * pass on unchanged. Larger operations are built from the smaller ones, such as clearing a
 * hospital table by table.
 */
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"

#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "features/form_data_entry/data/form_data_entry_wire.h"
#include "shared/data/form_table_cell_coordinates.h"
#include "shared/api/http_client_error.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/data/form_data_file_codec.h"
#include "shared/services/formula/multi_table_formula_evaluator.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <cmath>
#include <tuple>

namespace paths = form_data_entry_paths;
using namespace form_data_entry_wire;

namespace {

// Throws in every case, and [[noreturn]] tells the compiler so: a method with a return type can
// end in this call without a return statement.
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
    // The query is taken by value, so the pair is added to this copy and the caller's list stays
    // as it was.
    query.append({QString::fromLatin1(kFillContextCellsQuery), QString::fromLatin1(kFillContextCellsRuns)});
    return query;
}

ApiQuery reportQuery(qint64 reportId)
{
    return {{QStringLiteral("reportId"), QString::number(reportId)}};
}

bool isStorable(double value)
{
    // Values within 1e-12 of zero count as zero: 0.0 and -5e-13 are not storable, 0.001 is.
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

// Both tests are needed: the type says that a response arrived, and only then is 404 taken as the
// server's answer about the record.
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
        // The text is optional: a 400 whose body yields none falls through to the rethrow and
        // stays an HttpClientError.
        const auto text = refusalTextOf(e.responseBody());
        if (e.type() == HttpClientError::Type::BadResponse && e.statusCode() == 400 && text)
            throw AppError(*text, AppError::Kind::InvalidArgument);
        // A bare throw passes on the caught exception itself, with its status code and body, for
        // callers that inspect them.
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
    // The year parameter is unnamed here and in the other methods that ignore it. The temporary
    // holder returned by getValue lives to the end of the full expression, so it outlasts the
    // parsing.
    return cellValuesFromAnswer(*_client.getValue(paths::tableCells(tableId), hospitalQuery(hospitalId)));
}

CellValueMap RemoteFormDataEntryRepository::loadSummaryCellValues(qint64 summaryReportId, qint64 tableId, int year)
{
    // The summary cells are taken out of the whole fill context. A 404 there gives no context and
    // so an empty map, which looks the same to the caller as a table without values.
    const auto context = loadSummaryTableFillContext(summaryReportId, tableId, year);
    return context ? cellValueMapOf(context->cellValues) : CellValueMap();
}

QMap<qint64, CellValueMap> RemoteFormDataEntryRepository::loadDataCellValuesForHospitals(const QList<qint64> &,
                                                                                        qint64, int)
{
    localOnly("loadDataCellValuesForHospitals");
}

// An empty batch returns before any request. Otherwise one PATCH carries all changes, and the
// finiteness check must stay ahead of it so that one bad value stops the whole batch.
void RemoteFormDataEntryRepository::putCellValuesBatch(const QList<CellValueChange> &changes, qint64 hospitalId,
                                                       qint64 tableId, int)
{
    if (changes.isEmpty())
        return;
    refuseNonFinite(changes);
    asStoreRefusal([&] {
        _client.patchValue(paths::tableCells(tableId), cellChangesBody(changes), hospitalQuery(hospitalId));
    });
}

// Works as the hospital batch does, but the summary report is part of the path and the report id
// travels in the query.
void RemoteFormDataEntryRepository::putSummaryCellValuesBatch(const QList<CellValueChange> &changes, qint64 reportId,
                                                              qint64 summaryReportId, qint64 tableId, int)
{
    if (changes.isEmpty())
        return;
    refuseNonFinite(changes);
    asStoreRefusal([&] {
        _client.patchValue(paths::summaryTableCells(summaryReportId, tableId), cellChangesBody(changes),
                           reportQuery(reportId));
    });
}

void RemoteFormDataEntryRepository::replaceCellValuesForTable(const CellValueMap &values, qint64 hospitalId,
                                                              qint64 tableId, int)
{
    // Unlike the batch methods, an empty map is not a reason to return early: the PUT is still
    // sent, since replacing with nothing is a request of its own.
    const JsonHolder body = cellValuesReplacementBody(values);
    asStoreRefusal([&] { _client.putValue(paths::tableCells(tableId), body, hospitalQuery(hospitalId)); });
}

void RemoteFormDataEntryRepository::replaceSummaryCellValuesForTable(const CellValueMap &values,
                                                                     qint64 summaryReportId, qint64 tableId, int)
{
    // One request, cleared and written in one transaction on the server: a
    // clear followed by a failed batch would leave the table empty.
    QList<CellValueChange> changes;
    // Map keys are text and must be parsed back into their two coordinates. An entry whose key
    // does not parse, or whose value is practically zero, is left out of the replacement: of the
    // values 4, 0 and 2.5 under valid keys, two changes are sent.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const auto key = parseCellValueKey(it.key());
        if (key && isStorable(it.value()))
            changes.append({key->first, key->second, it.value()});
    }
    const JsonHolder body = summaryReplacementBody(changes);
    // The replacement shares its route and the PATCH verb with putSummaryCellValuesBatch; the body
    // built by summaryReplacementBody is what sets the two apart.
    asStoreRefusal([&] { _client.patchValue(paths::summaryTableCells(summaryReportId, tableId), body, reportQuery(0)); });
}

void RemoteFormDataEntryRepository::clearCellValuesForTable(qint64 hospitalId, qint64 tableId, int)
{
    // The clears are not wrapped in asStoreRefusal, so a failure reaches the caller as the client
    // threw it.
    _client.deleteWithQuery(paths::tableCells(tableId), hospitalQuery(hospitalId));
}

void RemoteFormDataEntryRepository::clearSummaryCellValuesForTable(qint64 reportId, qint64 summaryReportId,
                                                                   qint64 tableId, int)
{
    _client.deleteWithQuery(paths::summaryTableCells(summaryReportId, tableId), reportQuery(reportId));
}

// --- Layout, fill context, single reads ---------------------------------------------

std::optional<FormTableLayoutForEntry> RemoteFormDataEntryRepository::loadTableLayout(qint64 tableId)
{
    // The server answers a table without a layout with 404; the store's
    // answer for it is none, as locally.
    JsonHolder answer;
    // Only the request sits inside the try. The answer is parsed after it, so an error raised
    // while parsing is never weighed as a possible 404.
    try {
        answer = _client.getValue(paths::tableLayout(tableId));
    } catch (const HttpClientError &e) {
        if (isNotFound(e))
            return std::nullopt;
        throw;
    }
    return layoutFromAnswer(*answer);
}

std::optional<FormTableFillContext> RemoteFormDataEntryRepository::loadTableFillContext(qint64 hospitalId,
                                                                                        qint64 tableId, int)
{
    try {
        // The answer is fetched as raw text and handed straight to the reader, with no JSON value
        // built in between. That is why the query asks for cell runs; the two choices belong
        // together.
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
        // The summary route needs no hospital, so the query starts empty and holds just the cell
        // format.
        return formTableFillContextFromJsonText(
            _client.getJsonText(paths::summaryTableFillContext(summaryReportId, tableId), withCellRuns({})));
    } catch (const HttpClientError &e) {
        if (isNotFound(e))
            return std::nullopt;
        throw;
    }
}

std::optional<TableLookup> RemoteFormDataEntryRepository::lookUpTable(qint64 tableId)
{
    // A table id alone does not name its form, so the search starts from the list of forms. The
    // lambda fetches the tables of one form on demand, which means a single lookup can cost
    // several requests.
    return lookUpTableIn(*_client.getValue(paths::reportForms()), tableId,
                         [this](qint64 formId) { return _client.getValue(paths::reportFormTables(formId)); });
}

QString RemoteFormDataEntryRepository::loadTableFillScreenTitle(qint64 tableId)
{
    const auto t = lookUpTable(tableId);
    if (!t)
        return QStringLiteral("Таблица");
    // Form name "A", table name "B" and title "C" give "A — B C". The names are not trimmed here,
    // unlike in loadFormAndTableNames.
    return t->formName + QStringLiteral(" — ") + t->tableName + QLatin1Char(' ') + t->title;
}

std::optional<FormAndTableNames> RemoteFormDataEntryRepository::loadFormAndTableNames(qint64 tableId)
{
    const auto t = lookUpTable(tableId);
    if (!t)
        return std::nullopt;
    // The trimmed names also serve as the formName and tableName filters of the controls requests,
    // so changing the trimming changes which controls are found.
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
    // A title is optional to the caller: every std::exception, from the request or from the
    // parsing, ends as no title. The summary title below has no such catch and lets errors
    // through.
    try {
        return administrationTitleFromAnswer(*_client.getValue(paths::administration(administrationId)));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QString> RemoteFormDataEntryRepository::loadSummaryReportTitle(qint64 summaryReportId)
{
    // The title is picked out of the list of all summary reports, by id.
    return summaryReportTitleFromAnswer(*_client.getValue(paths::summaryReports()), summaryReportId);
}

QList<FormDataTableNavItem> RemoteFormDataEntryRepository::loadDataEntryTableNavigationOrder(qint64 administrationId)
{
    return navItemsFromAnswer(*_client.getValue(paths::tableNavigation(administrationId)));
}

QList<FormDataTableNavItem> RemoteFormDataEntryRepository::loadSummaryTableNavigationOrder(qint64 summaryReportId)
{
    // The order of a summary report is that of its first administration, so this takes two
    // requests, one after the other. Without such an administration the list is empty and the
    // second request is not made.
    const auto first = summaryReportFirstAdministrationFromAnswer(*_client.getValue(paths::summaryReports()),
                                                                  summaryReportId);
    if (!first)
        return {};
    return loadDataEntryTableNavigationOrder(*first);
}

QList<FormTableIntraControlRule> RemoteFormDataEntryRepository::loadIntraTableControls(qint64 tableId)
{
    // Controls are filtered by form and table name rather than by id, so the names have to be
    // resolved first. An unknown table gives no rules and no controls request.
    const auto names = loadFormAndTableNames(tableId);
    if (!names)
        return {};
    return intraControlRulesFromAnswer(
        *_client.getValue(paths::formControls(), {{QStringLiteral("kind"), QStringLiteral("intraTable")},
                                                  {QStringLiteral("filter"), QStringLiteral("byTable")},
                                                  {QStringLiteral("formName"), names->formName},
                                                  {QStringLiteral("tableName"), names->tableName}}));
}

// --- Titles, heights, widths ----------------------------------------------------------

void RemoteFormDataEntryRepository::mergeTableTitleCells(qint64 tableId, qint64 row1, qint64 col1, qint64 row2,
                                                         qint64 col2, const TableTitleStyle &style)
{
    // A rectangle whose corners coincide covers one cell and is refused before anything is sent.
    // For example (2,3)-(2,3) throws, while (2,3)-(2,4) goes out with its corners in the order
    // given.
    if (row1 == row2 && col1 == col2)
        throw AppError::invalidArgument(QString(), QStringLiteral("mergeTableTitleCells: нужно ≥2 ячеек"));
    _client.postValue(paths::tableTitlesMerge(tableId), tableTitleBody(row1, col1, row2, col2, style));
}

void RemoteFormDataEntryRepository::upsertTableTitleCell(qint64 tableId, qint64 rowIndex, qint64 colIndex,
                                                         const TableTitleStyle &style)
{
    // The PUT body carries the end corner of the merge as well as the start. The current end is
    // therefore read from the table structure first and sent back, which keeps the span when only
    // the text or style changes.
    const auto [mergeRow, mergeCol] = titleMergeEndFromStructure(
        *_client.getValue(paths::reportFormTableStructure(tableId)), rowIndex, colIndex);
    _client.putValue(paths::reportFormTableTitles(tableId),
                     tableTitleBody(rowIndex, colIndex, mergeRow, mergeCol, style));
}

void RemoteFormDataEntryRepository::updateTableRowHeight(qint64 tableId, qint64 rowIndex, double height)
{
    _client.putValue(paths::reportFormTableRows(tableId), rowHeightBody(rowIndex, height));
}

void RemoteFormDataEntryRepository::updateTableColumnWidth(qint64 tableId, qint64 colIndex, double width)
{
    _client.putValue(paths::reportFormTableColumns(tableId), columnWidthBody(colIndex, width));
}

// --- Catalogue -----------------------------------------------------------------------

QList<OrganisationTreeNode> RemoteFormDataEntryRepository::loadAdministrationTree()
{
    return administrationTreeFromAnswer(*_client.getValue(paths::administrationTree()));
}

QList<FormDataFormSummary> RemoteFormDataEntryRepository::reportFormsList()
{
    QList<FormDataFormSummary> out = formSummariesFromAnswer(*_client.getValue(paths::reportForms()));
    // Orders by sort number and then by id, so equal sort numbers still give a fixed order: (1, 9)
    // comes before (2, 3), and (2, 3) before (2, 5).
    std::stable_sort(out.begin(), out.end(), [](const FormDataFormSummary &a, const FormDataFormSummary &b) {
        return std::make_pair(a.sort, a.id) < std::make_pair(b.sort, b.id);
    });
    return out;
}

QList<FormDataFormSummary> RemoteFormDataEntryRepository::loadFormsForMedicalType(qint64 medicalTypeId)
{
    // The answer for the medical type gives only ids. They become a set used to filter the sorted
    // list, so the result keeps the order of reportFormsList, and an id without a form in that
    // list adds nothing.
    QSet<qint64> effective;
    for (qint64 id : effectiveFormIdsFromAnswer(*_client.getValue(paths::medicalTypeForms(medicalTypeId))))
        effective.insert(id);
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
    return tableSummariesFromAnswer(*_client.getValue(paths::reportFormTables(formId)));
}

QList<qint64> RemoteFormDataEntryRepository::loadTableIdsForForm(qint64 formId)
{
    // Ids keep the order of the table summaries; the full summaries are loaded and reduced to
    // their ids.
    QList<qint64> out;
    for (const FormDataTableSummary &t : loadTablesForForm(formId))
        out.append(t.id);
    return out;
}

QList<qint64> RemoteFormDataEntryRepository::loadAllFormTableIds()
{
    QList<qint64> out;
    // Costs one request for the forms and one more for each form: 12 forms make 13 requests. Forms
    // come in the order of the answer, not sorted as in reportFormsList.
    for (qint64 formId : formIdsFromAnswer(*_client.getValue(paths::reportForms())))
        out.append(loadTableIdsForForm(formId));
    return out;
}

void RemoteFormDataEntryRepository::clearCellValuesForForm(qint64 formId, qint64 hospitalId, int year)
{
    // The table ids are all read before the first delete. Each table is then cleared by its own
    // request, and the year is passed along only to satisfy the signature.
    for (qint64 id : loadTableIdsForForm(formId))
        clearCellValuesForTable(hospitalId, id, year);
}

void RemoteFormDataEntryRepository::clearCellValuesForHospital(qint64 hospitalId, int year)
{
    // Goes through the tables of all forms, so the hospital loses its values in every table the
    // catalogue lists.
    for (qint64 id : loadAllFormTableIds())
        clearCellValuesForTable(hospitalId, id, year);
}

// --- Formula bundles --------------------------------------------------------------------

namespace {

// The server answers at most this many tables per request; longer lists go in
// several.
constexpr qsizetype kBundleTablesPerRequest = 500;

// Asks for each distinct table once, in order of first appearance, and joins the answers in the
// order of the requests. The caller supplies the post, so hospital and summary bundles share the
// splitting.
QList<TableFormulaBundleEntry> bundleEntriesInRequests(const QList<qint64> &tableIds,
                                                       const std::function<JsonHolder(const QList<qint64> &)> &post)
{
    QList<TableFormulaBundleEntry> out;
    QSet<qint64> asked;
    QList<qint64> chunk;
    const auto send = [&] {
        // The guard matters for the last call: with no ids, or with exactly 500 or 1000, the chunk
        // is already empty and no request without tables goes out.
        if (!chunk.isEmpty())
            out.append(tableFormulaBundleEntriesFromJson(*post(chunk)));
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
    // Sends the remainder. For 1201 distinct ids the loop sends 500 and 500, and this call sends
    // the last 201.
    send();
    return out;
}

} // namespace

QList<TableFormulaBundleEntry> RemoteFormDataEntryRepository::loadTableFormulaBundleEntries(
    qint64 hospitalId, const QList<qint64> &tableIds, int)
{
    // The lambda captures by reference, which holds because bundleEntriesInRequests calls it
    // before returning and does not store it.
    return bundleEntriesInRequests(tableIds, [&](const QList<qint64> &ids) {
        return _client.postValue(paths::formulaBundles(), formulaBundlesBody(ids, hospitalId));
    });
}

QList<TableFormulaBundleEntry> RemoteFormDataEntryRepository::loadSummaryTableFormulaBundleEntries(
    qint64 summaryReportId, const QList<qint64> &tableIds, int)
{
    return bundleEntriesInRequests(tableIds, [&](const QList<qint64> &ids) {
        return _client.postValue(paths::summaryFormulaBundles(summaryReportId),
                                 formulaBundlesBody(ids, std::nullopt));
    });
}

// --- Highlight controls, conditions -------------------------------------------------------

QList<FormTableHighlightControl> RemoteFormDataEntryRepository::loadTableHighlightControls(qint64 tableId)
{
    const auto names = loadFormAndTableNames(tableId);
    if (!names)
        return {};
    // The three requests differ in how far they narrow: by form and table within a table, by form
    // alone between tables, and by nothing between forms. Each carries the kind its controls are
    // tagged with.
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
    // The answers are appended in the order of the array, so the result lists intra-table controls
    // first, then inter-table, then inter-form. An exception in one request discards the whole
    // result.
    for (const auto &r : requests) {
        out.append(highlightControlsFromAnswer(*_client.getValue(paths::formControls(), r.query), r.kind));
    }
    return out;
}
