/*
 * Fills the context with what the program's stores are built from, with the local or remote form
 * taken from the mode in the sources. The sources are checked first, then the decoder's builder
 * and the feature stores are registered through one StoreBuilders, and last a levels source is
 * laid over the builder of the report levels store. That order matters: the levels builder is
 * fetched from the context, so provideFeatureStores has to run before it.
 */
#include "client/orvanta_repository_factory.h"

#include "client/feature_store_providers.h"
#include "client/report_levels_source.h"
#include "core/utils/app_error.h"
#include "features/report_levels/data/sub_reports_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "features/formula_decode/data/remote_formula_decoder.h"
#include "shared/app/repository_builder.h"
#include "shared/app/year_pair_holder.h"
#include "shared/services/formula/formula_reference_decode_service.h"

// Both checks come before the first provide, so a mode without its client or its pair throws and
// leaves the context untouched.
QStringList OrvantaRepositoryFactory::provideBuilders(AppContext &context, const OrvantaRepositorySources &sources)
{
    const bool remote = sources.mode.remote;
    if (remote && !sources.apiClient)
        throw AppError::state(QStringLiteral("Нет клиента сервера для удалённого режима"));
    if (!remote && !sources.pair)
        throw AppError::state(QStringLiteral("Нет баз данных года для локального режима"));

    context.provide<OrvantaDataSourceMode>(std::make_shared<OrvantaDataSourceMode>(sources.mode));

    StoreBuilders builders(context, sources);
    const auto pair = builders.pair();
    const auto api = builders.api();
    builders.provide<FormulaDecoder>(
        [pair] {
            return storeOver<FormulaDecoder>(
                pair->current().main, [](LocalDatabase &db) { return new FormulaReferenceDecodeService(db); });
        },
        [api] { return storeOver<FormulaDecoder>(api, [](OrvantaApiClient &c) { return new RemoteFormulaDecoder(c); }); });

    provideFeatureStores(builders);

    // The level chooser and the window title read the levels through the
    // store of the same mode; each call builds its store, so a local one
    // borrows the pair open at that moment (the calls run on its executor).
    const auto levels = context.get<RepositoryBuilder<SubReportsRepository>>();
    auto source = std::make_shared<ReportLevelsSource>();
    source->listActiveOrderedBySort = [levels] {
        QList<ReportLevelsSource::Level> list;
        for (const SubReport &level : levels->build()->listActiveOrderedBySort())
            list.append({level.id, level.title});
        return list;
    };
    source->loadActiveTitleById = [levels](qint64 id) { return levels->build()->loadActiveTitleById(id); };
    context.provide<ReportLevelsSource>(std::move(source));
    // The mode and the levels source were put into the context directly, not through these
    // builders.
    return builders.provided();
}
