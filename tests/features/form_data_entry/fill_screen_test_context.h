/*
 * Builds the AppContext that a table fill screen is opened with, for a local or a remote set of
 * stores. The function wraps each repository of the fixture in a RepositoryBuilder, and the
 * context hands these builders on. The entry, conditions and summary stores are lent by pointer,
 * while the print and transfer stores are created here and shared. Whether stores.client() is null
 * decides between the local and the remote kind, so one test body can run over both. The fixture's
 * stores must outlive the context and whatever was built from it.
 */
#pragma once

#include "core/async/serial_executor.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "../form_transfer/transfer_test_cells.h"
#include "features/calculated_forms/presentation/calculated_table_fill_view_model_extension.h"
#include "features/form_printing/data/local_form_data_print_repository.h"
#include "features/form_printing/data/remote_form_data_print_repository.h"
#include "features/form_transfer/data/local_form_data_transfer_repository.h"
#include "features/form_transfer/data/remote_form_data_transfer_repository.h"
#include "features/summary_reports/presentation/summary_table_fill_view_model_extension.h"
#include "form_data_entry_test_stores.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"

#include <memory>

// What a table fill screen finds above it in these tests: the store under
// test (owned by the fixture) with the print and transfer stores of the same kind, the
// year pair's executor and a session on the fixture year with its one
// storage; the summary and calculated tables' extensions are added as the
// program adds them.
inline std::shared_ptr<AppContext> fillScreenTestContext(FormDataEntryTestStores &stores,
                                                         const std::shared_ptr<SerialExecutor> &executor)
{
    registerSummaryTableFillExtension();
    registerCalculatedTableFillExtension();
    auto context = std::make_shared<AppContext>();
    FormDataEntryRepository *store = &stores.store();
    auto builder = std::make_shared<RepositoryBuilder<FormDataEntryRepository>>();
    // The empty deleter makes this a borrowed pointer: when the last shared_ptr goes, nothing is
    // deleted, because the fixture owns the store. With the default deleter the store would be
    // destroyed twice. The conditions and summary builders below follow the same rule.
    builder->build = [store] { return std::shared_ptr<FormDataEntryRepository>(store, [](auto *) {}); };
    context->provide<RepositoryBuilder<FormDataEntryRepository>>(builder);
    CalculationConditionsRepository *conditions = &stores.conditions();
    auto conditionsBuilder = std::make_shared<RepositoryBuilder<CalculationConditionsRepository>>();
    conditionsBuilder->build = [conditions] {
        return std::shared_ptr<CalculationConditionsRepository>(conditions, [](auto *) {});
    };
    context->provide<RepositoryBuilder<CalculationConditionsRepository>>(conditionsBuilder);
    SummaryReportsRepository *summaries = &stores.summaries();
    auto summaryBuilder = std::make_shared<RepositoryBuilder<SummaryReportsRepository>>();
    summaryBuilder->build = [summaries] {
        return std::shared_ptr<SummaryReportsRepository>(summaries, [](auto *) {});
    };
    context->provide<RepositoryBuilder<SummaryReportsRepository>>(summaryBuilder);
    std::shared_ptr<FormDataPrintStore> print;
    // A non-null client means the stores speak to a server, so printing gets its own remote entry
    // repository over that client. Otherwise it reads the year's two databases directly.
    if (OrvantaApiClient *client = stores.client())
        print = std::make_shared<RemoteFormDataPrintRepository>(
            *client, std::make_shared<RemoteFormDataEntryRepository>(*client));
    else
        print = std::make_shared<LocalFormDataPrintRepository>(stores.year().main(), stores.year().userData());
    auto prints = std::make_shared<RepositoryBuilder<FormDataPrintStore>>();
    // The lambda holds the shared_ptr by value, so each build hands out the same print store and
    // the builder keeps it alive after this function returns.
    prints->build = [print] { return print; };
    context->provide<RepositoryBuilder<FormDataPrintStore>>(prints);
    std::shared_ptr<FormDataTransferStore> transfer;
    if (OrvantaApiClient *client = stores.client())
        transfer = std::make_shared<RemoteFormDataTransferRepository>(*client, remoteTransferCells(*client));
    else
        transfer = std::make_shared<LocalFormDataTransferRepository>(
                stores.year().main(), stores.year().userData(), localTransferCells(stores.year().main(), stores.year().userData()));
    auto transfers = std::make_shared<RepositoryBuilder<FormDataTransferStore>>();
    transfers->build = [transfer] { return transfer; };
    context->provide<RepositoryBuilder<FormDataTransferStore>>(transfers);
    context->provide<SerialExecutor>(executor);
    OrvantaSessionData data;
    data.config.year = stores.year().year();
    // The single storage is the fixture year's own directory, so paths that the screen derives
    // from the session lead to the test's files.
    data.config.databases = {DatabaseStorageEntry{QStringLiteral("Основная база"), stores.year().directory()}};
    context->provide<OrvantaSessionScope>(std::make_shared<OrvantaSessionScope>(data));
    return context;
}
