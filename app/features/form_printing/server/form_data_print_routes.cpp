/*
 * Serves the two fill-presence reads over HTTP, both behind the token guard. Each request builds a
 * print store of its own on the databases found for its caller, runs one load and turns the result
 * into JSON text. The counts are also narrowed to the organisations the caller's session may see.
 */
#include "features/form_printing/server/form_data_print_routes.h"

#include "core/utils/app_error.h"
#include "features/form_printing/data/form_data_print_wire.h"
#include "features/form_printing/data/local_form_data_print_repository.h"
#include "server/http/api_request_context.h"
#include "server/http/json_http.h"
#include "server/server_repository_factory.h"

#include <QSet>
#include <memory>

namespace {

std::unique_ptr<LocalFormDataPrintRepository> printStoreFor(const ApiRequest &request)
{
    const YearSqliteDatabases &pair = ServerRepositoryFactory::callerDatabases(request);
    // Both connections are dereferenced below, so a caller with either one unset is refused here.
    if (!pair.main || !pair.userFormData)
        throw AppError::state(QStringLiteral("Год вызывающего не открыт"));
    return std::make_unique<LocalFormDataPrintRepository>(*pair.main, *pair.userFormData);
}

} // namespace

ApiRouter createFormDataPrintRouter()
{
    ApiRouter router;

    router.get("/form-data-entry/fill-presence/catalog", RouteGuard::token, [](ApiRequest &request) {
        return jsonTextResponse(fillPresenceCatalogAnswer(printStoreFor(request)->loadFillPresenceCatalog()));
    });

    // Always the caller's working year, whatever the query says.
    router.get("/form-data-entry/fill-presence/filled-counts", RouteGuard::token, [](ApiRequest &request) {
        FilledCellCountsByHospital counts =
            printStoreFor(request)->loadFilledCellCountsByHospital(request.api().config.year);
        // With no filter the counts go out whole, while an empty one removes every organisation.
        // Counts for 3, 5 and 8 with a filter of 5 leave only 5.
        if (const auto filter = request.api().userSession.administrationAccessFilter()) {
            const QSet<qint64> allowed(filter->begin(), filter->end());
            counts.removeIf([&](const auto &entry) { return !allowed.contains(entry.key()); });
        }
        return jsonTextResponse(filledCellCountsAnswer(counts));
    });

    return router;
}
