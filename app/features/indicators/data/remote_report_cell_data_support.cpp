/*
 * Reads report tables and their cells through the API client and turns the answers into the values
 * formulas work on. Lookups of a table, its names or its layout treat a 404 as "no such table" and
 * return nothing, while cell reads let that error pass to the caller. The year parameter is not
 * sent with any request.
 */
#include "features/indicators/data/remote_report_cell_data_support.h"

#include "features/form_data_entry/data/form_data_entry_wire.h"
#include "shared/data/form_table_cell_coordinates.h"
#include "features/indicators/data/indicators_wire.h"
#include "shared/api/http_client_error.h"
#include "shared/api/orvanta_api_client.h"

namespace paths = form_data_entry_paths;

namespace {

// A missing table is an answer of its own (404), not a failure.
template <typename Fn>
auto unlessNotFound(Fn &&fn) -> std::optional<std::invoke_result_t<Fn>>
{
    // The request has to run inside this try block, which is why callers pass a lambda and not a
    // finished answer. Errors with another status are rethrown unchanged.
    try {
        return fn();
    } catch (const HttpClientError &e) {
        if (e.statusCode() == 404)
            return std::nullopt;
        throw;
    }
}

} // namespace

std::optional<qint64> RemoteReportCellDataSupport::findTableId(const QString &formName, const QString &tableName) const
{
    // Blank names cannot identify a table, so they are answered without a request.
    if (formName.trimmed().isEmpty() || tableName.trimmed().isEmpty())
        return std::nullopt;
    const auto answer = unlessNotFound([&] {
        return _client.getValue(paths::tableLookup(), {{QStringLiteral("formName"), formName.trimmed()},
                                                      {QStringLiteral("tableName"), tableName.trimmed()}});
    });
    if (!answer)
        return std::nullopt;
    // The first star opens the optional from unlessNotFound, the second the value the client
    // returned.
    return indicators_wire::tableIdFromLookupAnswer(**answer);
}

std::optional<ReportTableNames> RemoteReportCellDataSupport::loadFormAndTableNames(qint64 tableId) const
{
    const auto answer = unlessNotFound([&] { return _client.getValue(paths::tableMeta(tableId)); });
    if (!answer)
        return std::nullopt;
    return indicators_wire::tableNamesFromAnswer(**answer);
}

std::optional<TableFormulaLayout> RemoteReportCellDataSupport::loadTableFormulaLayout(qint64 tableId) const
{
    const auto answer = unlessNotFound([&] { return _client.getValue(paths::tableLayout(tableId)); });
    if (!answer)
        return std::nullopt;
    return indicators_wire::tableFormulaLayoutFromAnswer(**answer);
}

FormulaCellValues RemoteReportCellDataSupport::loadCellValues(qint64 hospitalId, qint64 tableId, int) const
{
    return indicators_wire::cellValuesFromAnswer(*_client.getValue(
        paths::tableCells(tableId), {{QStringLiteral("hospitalId"), QString::number(hospitalId)}}));
}

FormulaCellValues RemoteReportCellDataSupport::loadCellValuesSummedForHospitals(const QList<qint64> &hospitalIds,
                                                                                qint64 tableId, int year) const
{
    // No organisations means no values, so the server is not asked.
    if (hospitalIds.isEmpty())
        return {};
    // A sum over one organisation is its own values, so the plain read serves.
    if (hospitalIds.size() == 1)
        return loadCellValues(hospitalIds.first(), tableId, year);
    return indicators_wire::cellValuesFromAnswer(
        *_client.postValue(paths::tableCellsSummed(tableId), indicators_wire::held::hospitalIdsBody(hospitalIds)));
}

FormulaCellValues RemoteReportCellDataSupport::loadSummaryCellValues(qint64 summaryReportId, qint64 tableId, int) const
{
    // Summary values come from the table's fill context, of which just the stored cells are used
    // here.
    const FormTableFillContext context =
        formTableFillContextFromJsonText(_client.getJsonText(
            paths::summaryTableFillContext(summaryReportId, tableId),
            {{QString::fromLatin1(kFillContextCellsQuery), QString::fromLatin1(kFillContextCellsRuns)}}));
    FormulaCellValues out;
    out.reserve(context.cellValues.size());
    // Keys put the column first, so column 3, row 7 is filed under "3_7". Should a cell occur
    // twice, the later value replaces the earlier one.
    for (const StoredCell &c : context.cellValues)
        out.insert(cellValueKey(c.column, c.row), c.value);
    return out;
}

QHash<qint64, FormulaCellValues> RemoteReportCellDataSupport::loadCellValuesByHospital(
    const QList<qint64> &hospitalIds, qint64 tableId, int, const std::optional<QSet<QString>> &onlyKeys) const
{
    if (hospitalIds.isEmpty())
        return {};
    // onlyKeys travels in the body beside the ids, so the narrowing takes place on the server.
    return indicators_wire::cellValuesByHospitalFromAnswer(*_client.postValue(
        indicators_wire::cellsByHospitalPath(tableId), indicators_wire::held::hospitalIdsBody(hospitalIds, onlyKeys)));
}
