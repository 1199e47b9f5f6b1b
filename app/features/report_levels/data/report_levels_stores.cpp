/*
 * Registers three report-level stores with the StoreBuilders, each as two factories: the first
 * works on this machine's database or files, the second goes through the API client or leaves the
 * work to the server. Nothing is opened here, because the factories only capture what they need by
 * value.
 */
#include "features/report_levels/data/report_levels_stores.h"

#include "features/report_levels/data/local_sub_report_data_files.h"
#include "features/report_levels/data/local_sub_reports_repository.h"
#include "features/report_levels/data/local_sub_reports_summing.h"
#include "features/report_levels/data/remote_sub_reports_repository.h"
#include "features/report_levels/data/remote_sub_reports_summing.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"

void provideReportLevelsStores(StoreBuilders &builders)
{
    const auto pair = builders.pair();
    const auto api = builders.api();
    const QString root = builders.applicationRoot();
    // The current pair is read when the factory runs, not when it is registered, so the store gets
    // the main database that is current at that moment.
    builders.provide<SubReportsRepository>(
        [pair] {
            return storeOver<SubReportsRepository>(
                pair->current().main, [](LocalDatabase &db) { return new LocalSubReportsRepository(db); });
        },
        [api] {
            return storeOver<SubReportsRepository>(
                api, [](OrvantaApiClient &c) { return new RemoteSubReportsRepository(c); });
        });
    // The explicit return type turns the concrete pointer into the interface pointer.
    builders.provide<SubReportDataFiles>(
        [root]() -> std::shared_ptr<SubReportDataFiles> { return std::make_shared<LocalSubReportDataFiles>(root); },
        []() -> std::shared_ptr<SubReportDataFiles> { return std::make_shared<ServerMadeSubReportDataFiles>(); });
    builders.provide<SubReportsSumming>(
        [root]() -> std::shared_ptr<SubReportsSumming> { return std::make_shared<LocalSubReportsSumming>(root); },
        [api] {
            return storeOver<SubReportsSumming>(api, [](OrvantaApiClient &c) { return new RemoteSubReportsSumming(c); });
        });
}
