/*
 * Turns operations on summary reports into HTTP requests and reads the answers back into the
 * program's records. Paths, request bodies and answer parsing come from summary_reports_wire, so a
 * change of format belongs there. The object holds nothing but the borrowed client. Creating,
 * changing, deleting, recalculating a whole report, exporting and importing pass through
 * refusalsAsAppErrors, which turns a refusal with a text into an AppError. The other requests let
 * HttpClientError through, except that a 404 on the breakdown becomes an empty result. The year
 * goes out only with the export and the import.
 */
#include "features/summary_reports/data/remote_summary_reports_repository.h"

#include "core/utils/app_error.h"
#include "features/administration/data/administration_wire.h"
#include "features/summary_reports/data/summary_reports_wire.h"
#include "shared/api/orvanta_api_client.h"

#include "shared/api/http_client_error.h"

using namespace summary_reports_wire;

namespace {

// The server's own text of a refused request, so the user reads the same
// message in both modes ("Не импортировано ни одной строки: …",
// "Нет доступа к сводному отчёту").
template <typename F>
auto refusalsAsAppErrors(F &&call)
{
    // The return type is deduced from call(), so lambdas with a result and lambdas without one
    // share this wrapper. Every path of the handler throws, so it adds no return type of its own.
    try {
        return call();
    } catch (const HttpClientError &e) {
        const std::optional<QString> refusal = e.errorText();
        // With status 0 or without a text from the server the original exception goes on
        // unchanged, so callers of the wrapped operations can still meet an HttpClientError.
        if (e.statusCode() == 0 || !refusal)
            throw;
        const QString text = *refusal;
        if (e.statusCode() == 400)
            throw AppError(text, AppError::Kind::InvalidArgument);
        if (e.statusCode() == 404)
            throw AppError::notFound(text);
        if (e.statusCode() == 403)
            throw AppError::forbidden(text);
        // Any other status that carries a text, 409 for example, becomes a State error. The three
        // statuses above keep their own kinds, so a caller can tell bad input, a missing report
        // and a missing right apart.
        throw AppError::fromFullText(text, AppError::Kind::State);
    }
}

} // namespace

QList<SummaryReport> RemoteSummaryReportsRepository::loadAll(bool forUserAdmin) const
{
    ApiQuery query;
    // The key is left out, not sent as "0", when the ordinary list is wanted.
    if (forUserAdmin)
        query.append({QStringLiteral("forAdmin"), QStringLiteral("1")});
    return reportsFromAnswer(*_client.getValue(collectionPath(), query));
}

qint64 RemoteSummaryReportsRepository::insertReport(const QString &title)
{
    // The server answers with the whole new report, of which only the id is handed on; the title
    // goes out as given.
    return refusalsAsAppErrors(
        [&] { return summaryReportFromJson(*_client.postValue(collectionPath(), held::titleBody(title))).id; });
}

void RemoteSummaryReportsRepository::updateReportHeader(qint64 id, const QString &title, const QString &orvanta1Id,
                                                        bool useForCalculatedForms)
{
    refusalsAsAppErrors(
        [&] { _client.patchValue(reportPath(id), held::headerBody(title, orvanta1Id, useForCalculatedForms)); });
}

void RemoteSummaryReportsRepository::updateIncludeAdministration(qint64 id, const QList<qint64> &administrationIds)
{
    refusalsAsAppErrors([&] { _client.patchValue(reportPath(id), held::compositionBody(administrationIds)); });
}

void RemoteSummaryReportsRepository::deleteReports(const QList<qint64> &ids)
{
    // Stops before any request, so an empty selection cannot fail on the network or be refused.
    if (ids.isEmpty())
        return;
    refusalsAsAppErrors([&] { _client.deleteValue(collectionPath(), held::idsBody(ids)); });
}

QList<OrganisationTreeNode> RemoteSummaryReportsRepository::loadAdministrationTree()
{
    QList<OrganisationTreeNode> out;
    for (const AdministrationTreeNode &node : administration_wire::treeFromAnswer(
             *_client.getValue(administration_wire::treePath())))
        out.append(OrganisationTreeNode::fromTreeNode(node));
    return out;
}

void RemoteSummaryReportsRepository::recalculate(qint64 summaryReportId, int)
{
    refusalsAsAppErrors([&] { _client.postValue(recalculatePath(summaryReportId)); });
}

// The summing of a form or a table answers the server's refusals as they
// come (a missing report, form or table is a 404 the caller sees as such).
void RemoteSummaryReportsRepository::recalculateSummaryForm(qint64 formId, qint64 summaryReportId, int)
{
    // The answer's body is not read: the new figures have to be loaded separately, unlike after
    // the summing of one table, which answers them.
    _client.postValue(formRecalculatePath(summaryReportId, formId));
}

CellValueMap RemoteSummaryReportsRepository::recalculateSummaryTable(qint64 summaryReportId, qint64 tableId, int)
{
    return recalculatedTableFromAnswer(*_client.postValue(tableRecalculatePath(summaryReportId, tableId)));
}

QList<SummaryIncludedHospital> RemoteSummaryReportsRepository::loadSummaryIncludedHospitals(qint64 summaryReportId)
{
    // The server lists only the organisations the caller may see.
    return includedHospitalsOf(*_client.getValue(includedHospitalsPath(summaryReportId)));
}

std::optional<FormTableSummaryBreakdownTable>
RemoteSummaryReportsRepository::loadSummaryLpuBreakdown(qint64 dataColumn, qint64 dataRow,
                                                        FormTableSummaryBreakdownKind kind, qint64 summaryReportId,
                                                        qint64 tableId, int)
{
    try {
        return breakdownFromAnswer(*_client.getValue(tableBreakdownPath(summaryReportId, tableId),
                                                   {{QStringLiteral("kind"), formTableSummaryBreakdownKindName(kind)},
                                                    {QStringLiteral("gridCol"), QString::number(dataColumn)},
                                                    {QStringLiteral("gridRow"), QString::number(dataRow)}}));
    } catch (const HttpClientError &e) {
        // A 404 is an ordinary outcome here and becomes "no breakdown". Both the error type and
        // the status must match; any other failure is rethrown as it came, so it is not mistaken
        // for an empty result.
        if (e.type() == HttpClientError::Type::BadResponse && e.statusCode() == 404)
            return std::nullopt;
        throw;
    }
}

QByteArray RemoteSummaryReportsRepository::exportSummaryDataLegacyFile(qint64 summaryReportId, bool isRps, int year)
{
    ApiQuery query;
    // The file kind travels as a word in the query: isRps = true with year 2024 asks for
    // format=rps and year=2024.
    query.append({QStringLiteral("format"), isRps ? QStringLiteral("rps") : QStringLiteral("rpd")});
    query.append({QStringLiteral("year"), QString::number(year)});
    return refusalsAsAppErrors(
        [&] { return bytesFromExportAnswer(*_client.getValue(exportLegacyPath(summaryReportId), query)); });
}

void RemoteSummaryReportsRepository::importSummaryDataLegacyFile(bool isRps, qint64 summaryReportId,
                                                                 const QString &text, int year)
{
    refusalsAsAppErrors(
        [&] { _client.postValue(importLegacyPath(summaryReportId), held::importBody(text, isRps, year)); });
}
