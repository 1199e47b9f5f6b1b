#pragma once

#include "features/calculated_forms/data/calculation_conditions_repository.h"
#include "features/form_data_entry/data/form_data_entry_repository.h"
#include "features/summary_reports/data/summary_reports_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"
#include "support/store_contract.h"

#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>

// The two forms of the store the contract suites run against: the local one
// on the standard fixture year, and the remote one through a real server
// whose working year is that same fixture year on disk.
class FormDataEntryTestStores {
public:
    explicit FormDataEntryTestStores(StoreKind kind);
    ~FormDataEntryTestStores();

    StoreKind kind() const { return _kind; }
    FixtureYear &year() { return *_year; }
    FormDataEntryRepository &store() { return *_store; }
    // The calculation conditions and the recalculation of calculated forms,
    // of the same kind on the same year.
    CalculationConditionsRepository &conditions() { return *_conditions; }
    // The summary reports store of the same year and kind (the summing and
    // breakdowns of a summary's tables).
    SummaryReportsRepository &summaries() { return *_summaries; }
    // Null for the local kind.
    HttpTestServer *server() { return _server.get(); }
    OrvantaApiClient *client() { return _client.get(); }

    // Whether the route another group serves is mounted (always true
    // locally): parts of the remote store read the catalogue through them.
    bool hasRoute(const std::string &path);

    // A running server on the fixture year (for route tables).
    static std::unique_ptr<HttpTestServer> serverOnFixtureYear(std::optional<FixtureYear> &year);

private:
    StoreKind _kind;
    QTemporaryDir _dir;
    std::optional<FixtureYear> _year;
    std::unique_ptr<HttpTestServer> _server;
    std::unique_ptr<OrvantaApiClient> _client;
    std::unique_ptr<FormDataEntryRepository> _store;
    std::unique_ptr<CalculationConditionsRepository> _conditions;
    std::unique_ptr<SummaryReportsRepository> _summaries;
};

// Skips the rest of a remote case whose store path goes through another
// group's routes that are not mounted yet.
#define FDE_REQUIRE_ROUTE(stores, path)                                                                              \
    do {                                                                                                             \
        if (!(stores).hasRoute(path))                                                                                \
            GTEST_SKIP() << "route of another group not mounted yet: " << (path);                                  \
    } while (0)
