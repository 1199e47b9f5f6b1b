/*
 * Checks that one factory call fills an AppContext with store builders for either mode, local over
 * an open pair of year databases or remote over an API client, and that each mode yields its own
 * implementation. Callers take a builder from the context by the store's interface and call build
 * for a new store. Local builders look at the shared pair holder at the moment they build, so
 * replacing the pair affects later stores only. Remote stores are checked by type alone, because
 * no server answers in these tests.
 */
#include "client/orvanta_repository_factory.h"

#include "client/platform_capabilities.h"
#include "client/report_levels_source.h"
#include "shared/app/year_pair_holder.h"
#include "shared/api/orvanta_api_client.h"
#include "features/formula_decode/data/remote_formula_decoder.h"
#include "shared/app/repository_builder.h"
#include "features/users/data/users_repository.h"
#include "shared/services/formula/formula_reference_decode_service.h"
#include "features/user_settings/data/user_settings_repository.h"
#include "support/fixture_year.h"
#include "features/calculated_forms/data/local_calculation_conditions_repository.h"
#include "features/calculated_forms/data/remote_calculation_conditions_repository.h"
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "features/form_printing/data/local_form_data_print_repository.h"
#include "features/form_printing/data/remote_form_data_print_repository.h"
#include "features/form_transfer/data/local_form_data_transfer_repository.h"
#include "features/form_transfer/data/remote_form_data_transfer_repository.h"
#include "features/ai_review/data/control_ai_prompt_builder.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "features/form_controls/domain/control_validator.h"

#include <functional>
#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

namespace {

// The builders a desktop start over the fixture year provides.
QStringList provideLocal(AppContext &context, const FixtureYear &year, const QTemporaryDir &dir)
{
    // The mode is left at its default, which is local. The sources end with this function while
    // the tests build stores later, so whatever a builder needs must be held by the builder
    // itself.
    OrvantaRepositorySources sources;
    sources.pair = std::make_shared<YearPairHolder>(year.databases());
    sources.applicationRoot = dir.path();
    return OrvantaRepositoryFactory::provideBuilders(context, sources);
}

// The builders of a desktop connected to a server that is not there: a
// builder holds only the client, so building a store asks nothing of it.
QStringList provideRemote(AppContext &context)
{
    // The pair stays unset: a remote start has no year databases of its own.
    OrvantaRepositorySources viaServer;
    viaServer.mode.remote = true;
    viaServer.apiClient = std::make_shared<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:9"), QString());
    return OrvantaRepositoryFactory::provideBuilders(context, viaServer);
}

} // namespace

TEST(OrvantaRepositoryFactory, LocalBuildersWorkOnThePairOpenWhenTheyBuild)
{
    QTemporaryDir dir;
    FixtureYear first = FixtureYear::create(dir.filePath(QStringLiteral("a/2025")));
    FixtureYear second = FixtureYear::createEmpty(dir.filePath(QStringLiteral("b/2025")));
    // The test keeps its own pointer to the holder so that it can swap the pair after the builders
    // have been provided.
    auto pair = std::make_shared<YearPairHolder>(first.databases());
    AppContext context;
    OrvantaRepositorySources sources;
    sources.pair = pair;
    sources.applicationRoot = dir.path();
    OrvantaRepositoryFactory::provideBuilders(context, sources);

    // The factory also puts the mode itself into the context, where other code can ask for it.
    EXPECT_FALSE(context.get<OrvantaDataSourceMode>()->remote);
    const auto decoder = context.get<RepositoryBuilder<FormulaDecoder>>()->build();
    // The cast shows which implementation stands behind the interface; it gives null for any other
    // type.
    ASSERT_NE(dynamic_cast<FormulaReferenceDecodeService *>(decoder.get()), nullptr);
    const auto users = context.get<RepositoryBuilder<UsersRepository>>();
    const auto a = users->build();
    const auto b = users->build();
    EXPECT_NE(a.get(), b.get()) << "a new store at every call";

    // Decoding a table of the first year names it; after the pair is
    // replaced a new build reads the other year, the old store stays on its own.
    FormulaDecodeRequest request{QStringLiteral("Ф11Т1000С1Г3"), FormulaDecodeControlKind::direct, {}, {}};
    // Taken while the first year is the current pair. The second year was created empty, so the
    // same reference cannot be named there and its text has to differ.
    const QString before = decoder->decode(request).decodeText;
    // Both fixture years stay alive to the end of the test, because the older decoder goes on
    // reading the first one after the swap.
    pair->set(second.databases());
    const QString after = context.get<RepositoryBuilder<FormulaDecoder>>()->build()->decode(request).decodeText;
    EXPECT_NE(before, after);
    // Asking the old store again shows that it is bound to the pair it was built with and does not
    // follow the holder.
    EXPECT_EQ(decoder->decode(request).decodeText, before);
    EXPECT_NE(context.get<RepositoryBuilder<UserSettingsRepository>>()->build(), nullptr);
}

TEST(OrvantaRepositoryFactory, RemoteBuildersHoldOnlyTheClient)
{
    auto api = std::make_shared<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:9"), QString());
    AppContext context;
    OrvantaRepositorySources sources;
    sources.mode.remote = true;
    sources.apiClient = api;
    OrvantaRepositoryFactory::provideBuilders(context, sources);
    EXPECT_TRUE(context.get<OrvantaDataSourceMode>()->remote);
    const auto decoder = context.get<RepositoryBuilder<FormulaDecoder>>()->build();
    EXPECT_NE(dynamic_cast<RemoteFormulaDecoder *>(decoder.get()), nullptr);
    // Counted after the decoder was built and while it is still held, so within the block below
    // only the settings store can change the number.
    const long uses = api.use_count();
    {
        const auto settings = context.get<RepositoryBuilder<UserSettingsRepository>>()->build();
        EXPECT_GT(api.use_count(), uses) << "the store keeps the client alive";
    }
    // Back to the earlier count once the store is gone: the builder keeps no reference to the
    // stores it has handed out, which would hold the client beyond their life.
    EXPECT_EQ(api.use_count(), uses);
}

TEST(OrvantaRepositoryFactory, FormDataEntryStoreOfEitherMode)
{
    QTemporaryDir dir;
    FixtureYear year = FixtureYear::create(dir.filePath(QStringLiteral("a/2025")));
    AppContext local;
    provideLocal(local, year, dir);
    const auto store = local.get<RepositoryBuilder<FormDataEntryRepository>>()->build();
    ASSERT_NE(dynamic_cast<LocalFormDataEntryRepository *>(store.get()), nullptr);
    // Reads real rows, so the check covers the year behind the store as well as its type. The
    // fixture has six values for this organisation and table; the print store below must find the
    // same six.
    EXPECT_EQ(store->loadCellValues(year.ids().orgNorthHospital, year.ids().tableF11_1000, year.year()).size(), 6);

    AppContext remote;
    // Building is enough here. A call that loads data would try to reach the server.
    provideRemote(remote);
    EXPECT_NE(dynamic_cast<RemoteFormDataEntryRepository *>(
                  remote.get<RepositoryBuilder<FormDataEntryRepository>>()->build().get()),
              nullptr);
}

// The local store reads the pair's year, the participants of a summary
// report included (its recalculation writes the report's own figures).
TEST(OrvantaRepositoryFactory, CalculationConditionsStoreOfEitherMode)
{
    QTemporaryDir dir;
    FixtureYear year = FixtureYear::create(dir.filePath(QStringLiteral("a/2025")));
    AppContext local;
    provideLocal(local, year, dir);
    const auto store = local.get<RepositoryBuilder<CalculationConditionsRepository>>()->build();
    ASSERT_NE(dynamic_cast<LocalCalculationConditionsRepository *>(store.get()), nullptr);
    // Read before the recalculation, which writes to the year.
    EXPECT_EQ(store->loadCalculatedConditions(year.ids().tableF99_1000).size(), 2);
    // The result must not be empty: a store that failed to reach the figures of the summary report
    // would have nothing to return.
    EXPECT_FALSE(store->recalculateCalculatedTable(false, year.ids().summaryReport, year.ids().tableF99_1000,
                                                   year.year())
                     .isEmpty());

    AppContext remote;
    provideRemote(remote);
    EXPECT_NE(dynamic_cast<RemoteCalculationConditionsRepository *>(
                  remote.get<RepositoryBuilder<CalculationConditionsRepository>>()->build().get()),
              nullptr);
}

// The print and transfer stores are stores of their own, each in both modes.
TEST(OrvantaRepositoryFactory, PrintAndTransferStoresOfEitherMode)
{
    QTemporaryDir dir;
    FixtureYear year = FixtureYear::create(dir.filePath(QStringLiteral("a/2025")));
    AppContext local;
    provideLocal(local, year, dir);
    const auto print = local.get<RepositoryBuilder<FormDataPrintStore>>()->build();
    ASSERT_NE(dynamic_cast<LocalFormDataPrintRepository *>(print.get()), nullptr);
    EXPECT_EQ(print->loadOrderedCellRecords(year.ids().orgNorthHospital, year.ids().tableF11_1000, year.year()).size(),
              6);
    const auto transfer = local.get<RepositoryBuilder<FormDataTransferStore>>()->build();
    ASSERT_NE(dynamic_cast<LocalFormDataTransferRepository *>(transfer.get()), nullptr);
    // Only the presence of bytes is checked; their format is not the concern of this test.
    EXPECT_FALSE(transfer->exportHospitalOvdBytes(year.ids().orgNorthHospital, year.year()).isEmpty());

    AppContext remote;
    provideRemote(remote);
    EXPECT_NE(dynamic_cast<RemoteFormDataPrintRepository *>(
                  remote.get<RepositoryBuilder<FormDataPrintStore>>()->build().get()),
              nullptr);
    EXPECT_NE(dynamic_cast<RemoteFormDataTransferRepository *>(
                  remote.get<RepositoryBuilder<FormDataTransferStore>>()->build().get()),
              nullptr);
}

// The AI review stores can be built over a local pair but not over a server connection. The
// refusal comes when a store is asked for, not while the builders are provided, so a remote start
// itself succeeds.
TEST(OrvantaRepositoryFactory, AiReviewStoresAreLocalOnly)
{
    QTemporaryDir dir;
    FixtureYear year = FixtureYear::create(dir.filePath(QStringLiteral("a/2025")));
    AppContext local;
    provideLocal(local, year, dir);
    const auto builder = local.get<RepositoryBuilder<ControlAiPromptBuilder>>()->build();
    // A default record has no stored id, which the heading shows as new.
    ControlValidator validator;
    EXPECT_TRUE(builder->buildControlSection(FormControlKind::intraTable, ControlRecord(), {}, validator)
                    .startsWith(QStringLiteral("## Контроль id=new")));
    const auto layouts = local.get<RepositoryBuilder<FormTableLayoutLoader>>()->build();
    EXPECT_TRUE(layouts->loadTableLayout(year.ids().tableF11_1000).has_value());

    AppContext remote;
    provideRemote(remote);
    // Wrapping both calls in functions lets one loop check them although the builders have
    // different types. The lambdas refer to the context above, which outlives the loop.
    for (const auto &build : {std::function<void()>([&] { remote.get<RepositoryBuilder<ControlAiPromptBuilder>>()->build(); }),
                              std::function<void()>([&] { remote.get<RepositoryBuilder<FormTableLayoutLoader>>()->build(); })}) {
        try {
            build();
            // Reached only when nothing was thrown. ADD_FAILURE notes it and goes on, so the
            // second store is still checked.
            ADD_FAILURE() << "a remote AI review store was built";
        } catch (const AppError &error) {
            // The whole text is compared, so an AppError with another cause, such as an unset
            // source, does not pass as the expected refusal.
            EXPECT_EQ(error.message(), QStringLiteral("Control AI недоступен в режиме подключения к серверу"));
        }
    }
}

// Every feature provides both forms of its stores: a store the one mode has
// and the other lacks would fail only when a screen of that mode asks for it.
TEST(OrvantaRepositoryFactory, BothModesProvideTheSameStores)
{
    QTemporaryDir dir;
    // An empty year will do, since only the names of the provided stores are compared and no store
    // is built.
    FixtureYear year = FixtureYear::createEmpty(dir.filePath(QStringLiteral("a/2025")));
    AppContext local;
    const QStringList localStores = provideLocal(local, year, dir);

    AppContext remote;
    const QStringList remoteStores = provideRemote(remote);

    // Compares the lists in order, so both modes must also provide their stores in the same
    // sequence.
    EXPECT_EQ(localStores, remoteStores);
    // A set drops repeated names, so a smaller size means that some store was provided twice. The
    // local list stands for both, as the two were just found equal.
    EXPECT_EQ(QSet<QString>(localStores.begin(), localStores.end()).size(), localStores.size()) << "provided twice";
    // The lists hold the type names as typeid gives them. Their spelling depends on the compiler,
    // so the test takes them from typeid too and writes none out.
    for (const char *store : {typeid(UsersRepository).name(), typeid(UserSettingsRepository).name(),
                              typeid(FormDataEntryRepository).name(), typeid(FormulaDecoder).name()})
        EXPECT_TRUE(localStores.contains(QString::fromLatin1(store))) << store;
    // A lower bound, because equal lists could also have lost the same store together. Adding
    // stores does not break it.
    EXPECT_GE(localStores.size(), 18);
    // This source is provided directly and not through a builder, so the lists need not show it
    // and it is looked up in each context.
    EXPECT_NE(local.get<ReportLevelsSource>(), nullptr);
    EXPECT_NE(remote.get<ReportLevelsSource>(), nullptr);
}

// Neither the client nor the pair is set, so each mode in turn lacks the one source it needs. The
// factory must refuse at once, before a screen asks for a store that could not work.
TEST(OrvantaRepositoryFactory, ModeWithoutItsSourceIsRefused)
{
    AppContext context;
    OrvantaRepositorySources sources;
    sources.mode.remote = true;
    EXPECT_THROW(OrvantaRepositoryFactory::provideBuilders(context, sources), AppError);
    sources.mode.remote = false;
    EXPECT_THROW(OrvantaRepositoryFactory::provideBuilders(context, sources), AppError);
}

// A blocked path covers itself and whatever follows after a slash. A plain prefix test would also
// block the route ending in reviewx, which is a different one.
TEST(PlatformCapabilities, BlocksThePathAndBelowOnly)
{
    const PlatformCapabilities remote = PlatformCapabilities::remote();
    EXPECT_TRUE(remote.isRouteBlocked(QStringLiteral("/control-ai-review")));
    EXPECT_TRUE(remote.isRouteBlocked(QStringLiteral("/control-ai-review/x")));
    EXPECT_TRUE(remote.isRouteBlocked(QStringLiteral("/methodology-conversion")));
    EXPECT_FALSE(remote.isRouteBlocked(QStringLiteral("/control-ai-reviewx")));
    EXPECT_FALSE(remote.isRouteBlocked(QStringLiteral("/control-comment-review")));
    // The same route is open in local mode, where the AI review stores can be built.
    EXPECT_FALSE(PlatformCapabilities::local().isRouteBlocked(QStringLiteral("/control-ai-review")));
}
