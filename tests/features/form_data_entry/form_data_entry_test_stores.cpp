/*
 * Builds the repositories of one store kind on a fixture year, so that the same test body can run
 * locally and remotely. The local kind opens them straight on the fixture's databases. The remote
 * kind starts an HTTP server on such a year, logs a client in and builds the remote repositories
 * on that client. Everything is built from the year outwards and torn down in the opposite
 * direction.
 */
#include "form_data_entry_test_stores.h"

#include "features/calculated_forms/data/local_calculated_table_breakdown.h"
#include "features/calculated_forms/data/local_calculation_conditions_repository.h"
#include "features/calculated_forms/data/remote_calculation_conditions_repository.h"
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "features/summary_reports/data/local_summary_reports_repository.h"
#include "features/summary_reports/data/remote_summary_reports_repository.h"

#include <QDir>

std::unique_ptr<HttpTestServer> FormDataEntryTestStores::serverOnFixtureYear(std::optional<FixtureYear> &year)
{
    // Both callbacks share this string: prepareRoot fills it and adjustSettings reads it, so the
    // settings get a path only once the root has been prepared. Shared ownership keeps it alive
    // after this function returns.
    auto root = std::make_shared<QString>();
    HttpTestServer::Options options;
    // The year is created through a reference to the caller's optional, which must still exist
    // when the callback runs.
    options.prepareRoot = [&year, root](const QString &appRoot) {
        *root = QDir(appRoot).filePath(QStringLiteral("database"));
        year.emplace(FixtureYear::create(QDir(*root).filePath(QStringLiteral("2025")), 2025));
    };
    options.adjustSettings = [root](AppRuntimeConfig &config) {
        // The storage points at the parent folder, while the year itself lies in its 2025
        // subfolder.
        config.databases = {DatabaseStorageEntry{QStringLiteral("Тестовое хранилище"), *root}};
        config.activeDatabasePath = *root;
    };
    return std::make_unique<HttpTestServer>(options);
}

FormDataEntryTestStores::FormDataEntryTestStores(StoreKind kind) : _kind(kind)
{
    if (kind == StoreKind::local) {
        // The local summary store breaks calculated tables down as the
        // program's store provider sets it up.
        registerCalculatedTableBreakdown();
        _year.emplace(FixtureYear::create(QDir(_dir.path()).filePath(QStringLiteral("2025")), 2025));
        _store = std::make_unique<LocalFormDataEntryRepository>(_year->main(), _year->userData());
        LocalDatabase &main = _year->main();
        LocalDatabase &userData = _year->userData();
        // The callback holds references into the fixture year, so this repository must go before
        // the year does.
        _conditions = std::make_unique<LocalCalculationConditionsRepository>(
            main, userData, [&main, &userData](qint64 id) { return summaryIncludedHospitalIds(main, userData, id); });
        _summaries = std::make_unique<LocalSummaryReportsRepository>(_year->databases().main,
                                                                     _year->databases().userFormData);
        return;
    }
    _server = serverOnFixtureYear(_year);
    _client = std::make_unique<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:%1").arg(_server->port()), QString());
    _client->loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    _store = std::make_unique<RemoteFormDataEntryRepository>(*_client);
    _conditions = std::make_unique<RemoteCalculationConditionsRepository>(*_client);
    _summaries = std::make_unique<RemoteSummaryReportsRepository>(*_client);
}

FormDataEntryTestStores::~FormDataEntryTestStores()
{
    // Repositories go before the client they were built on, the client before the server, and the
    // year last, as the server works on its files.
    _conditions.reset();
    _summaries.reset();
    _store.reset();
    _client.reset();
    _server.reset();
    _year.reset();
}

bool FormDataEntryTestStores::hasRoute(const std::string &path)
{
    if (_kind == StoreKind::local)
        return true;
    const auto r = _server->request("GET", "/api/v1" + path, HttpTestServer::bearer(_server->loginAsManager()));
    // A 404 with any other body counts as mounted: the route answered, but found nothing for the
    // request.
    return !(r.status == 404 && r.body == "Route not found");
}
