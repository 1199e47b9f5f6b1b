#include "client/orvanta_repository_factory.h"

#include "client/report_levels_source.h"
#include "client/year_pair_holder.h"
#include "core/utils/app_error.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/api/remote_formula_decoder.h"
#include "shared/app/repository_builder.h"
#include "features/ai_review/data/control_ai_prompt_builder.h"
#include "features/administration/data/local_administration_repository.h"
#include "features/administration/data/remote_administration_repository.h"
#include "features/form_controls/data/local_control_comment_lookup.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "features/form_controls/data/remote_form_controls_repository.h"
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "features/indicators/data/local_indicators_repository.h"
#include "features/indicators/data/local_report_cell_data_support.h"
#include "features/indicators/data/remote_indicators_repository.h"
#include "features/indicators/data/remote_report_cell_data_support.h"
#include "features/medical_types/data/local_medical_types_repository.h"
#include "features/medical_types/data/remote_medical_types_repository.h"
#include "features/calculated_forms/data/local_calculated_forms_repository.h"
#include "features/calculated_forms/data/remote_calculated_forms_repository.h"
#include "features/summary_reports/data/local_summary_reports_repository.h"
#include "features/summary_reports/data/remote_summary_reports_repository.h"
#include "features/report_forms/data/local_report_forms_repository.h"
#include "features/report_forms/data/remote_report_forms_repository.h"
#include "features/report_levels/data/local_sub_report_data_files.h"
#include "features/report_levels/data/local_sub_reports_repository.h"
#include "features/report_levels/data/local_sub_reports_summing.h"
#include "features/report_levels/data/remote_sub_reports_repository.h"
#include "features/report_levels/data/remote_sub_reports_summing.h"
#include "features/user_settings/data/local_user_settings_repository.h"
#include "features/user_settings/data/remote_user_settings_repository.h"
#include "features/table_structure/data/local_table_structure_repository.h"
#include "features/updates/data/local_year_pack_meta_store.h"
#include "features/updates/data/remote_year_pack_exchange.h"
#include "features/users/data/local_users_repository.h"
#include "features/users/data/remote_users_repository.h"
#include "shared/services/formula/formula_reference_decode_service.h"

#include <functional>

namespace {

// A store that borrows a connection by reference, kept together with what
// keeps that connection alive.
template <typename Store, typename Owner>
std::shared_ptr<Store> bound(std::shared_ptr<Owner> owner, std::function<Store *(Owner &)> make)
{
    struct Holder {
        std::shared_ptr<Owner> owner;
        std::unique_ptr<Store> store;
    };
    auto holder = std::make_shared<Holder>();
    holder->owner = std::move(owner);
    holder->store.reset(make(*holder->owner));
    Store *raw = holder->store.get();
    return std::shared_ptr<Store>(std::move(holder), raw);
}

template <typename Store>
void provide(AppContext &context, bool remote, std::function<std::shared_ptr<Store>()> local,
             std::function<std::shared_ptr<Store>()> viaServer)
{
    auto builder = std::make_shared<RepositoryBuilder<Store>>();
    builder->build = remote ? std::move(viaServer) : std::move(local);
    context.provide<RepositoryBuilder<Store>>(std::move(builder));
}

} // namespace

void OrvantaRepositoryFactory::provideBuilders(AppContext &context, const OrvantaRepositorySources &sources)
{
    const bool remote = sources.mode.remote;
    if (remote && !sources.apiClient)
        throw AppError::state(QStringLiteral("Нет клиента сервера для удалённого режима"));
    if (!remote && !sources.pair)
        throw AppError::state(QStringLiteral("Нет баз данных года для локального режима"));
    const std::shared_ptr<OrvantaApiClient> api = sources.apiClient;
    const std::shared_ptr<YearPairHolder> pair = sources.pair;
    const QString root = sources.applicationRoot;

    context.provide<OrvantaDataSourceMode>(std::make_shared<OrvantaDataSourceMode>(sources.mode));

    provide<UsersRepository>(
        context, remote, [pair]() -> std::shared_ptr<UsersRepository> {
            return std::make_shared<LocalUsersRepository>(pair->current().main);
        },
        [api] {
            return bound<UsersRepository, OrvantaApiClient>(
                api, [](OrvantaApiClient &c) { return new RemoteUsersRepository(c); });
        });

    provide<UserSettingsRepository>(
        context, remote,
        [pair, root] {
            return bound<UserSettingsRepository, LocalDatabase>(
                pair->current().main, [root](LocalDatabase &db) { return new LocalUserSettingsRepository(db, root); });
        },
        [api] {
            return bound<UserSettingsRepository, OrvantaApiClient>(
                api, [](OrvantaApiClient &c) { return new RemoteUserSettingsRepository(c); });
        });

    provide<FormulaDecoder>(
        context, remote,
        [pair] {
            return bound<FormulaDecoder, LocalDatabase>(
                pair->current().main, [](LocalDatabase &db) { return new FormulaReferenceDecodeService(db); });
        },
        [api] {
            return bound<FormulaDecoder, OrvantaApiClient>(
                api, [](OrvantaApiClient &c) { return new RemoteFormulaDecoder(c); });
        });

    // Structure edits rewrite the files of the year directly: over the
    // server every call says so.
    provide<TableStructureRepository>(
        context, remote,
        [pair, root]() -> std::shared_ptr<TableStructureRepository> {
            return std::make_shared<LocalTableStructureRepository>(pair->current(), root);
        },
        [] { return std::make_shared<UnavailableTableStructureRepository>(); });

    provide<ReportFormsRepository>(
        context, remote,
        [pair, root]() -> std::shared_ptr<ReportFormsRepository> {
            return std::make_shared<LocalReportFormsRepository>(pair->current().main, root);
        },
        [api] {
            return bound<ReportFormsRepository, OrvantaApiClient>(
                api, [](OrvantaApiClient &c) { return new RemoteReportFormsRepository(c); });
        });

    provide<FormControlsRepository>(
        context, remote,
        [pair] {
            return bound<FormControlsRepository, LocalDatabase>(
                pair->current().main, [](LocalDatabase &db) { return new LocalFormControlsRepository(db); });
        },
        [api] {
            return bound<FormControlsRepository, OrvantaApiClient>(
                api, [](OrvantaApiClient &c) { return new RemoteFormControlsRepository(c); });
        });

    provide<FormDataEntryRepository>(
        context, remote,
        [pair] {
            return bound<FormDataEntryRepository, YearSqliteDatabases>(
                std::make_shared<YearSqliteDatabases>(pair->current()), [](YearSqliteDatabases &year) {
                    return new LocalFormDataEntryRepository(*year.main, *year.userFormData);
                });
        },
        [api] {
            return bound<FormDataEntryRepository, OrvantaApiClient>(
                api, [](OrvantaApiClient &c) { return new RemoteFormDataEntryRepository(c); });
        });

    provide<YearPackMetaStore>(
        context, remote,
        [pair] {
            return bound<YearPackMetaStore, LocalDatabase>(
                pair->current().main, [](LocalDatabase &db) { return new LocalYearPackMetaStore(db); });
        },
        [api] {
            return bound<YearPackMetaStore, OrvantaApiClient>(
                api, [](OrvantaApiClient &c) { return new RemoteYearPackMetaStore(c); });
        });

    provide<AdministrationRepository>(
        context, remote,
        [pair]() -> std::shared_ptr<AdministrationRepository> {
            return std::make_shared<LocalAdministrationRepository>(pair->current().main);
        },
        [api] {
            return bound<AdministrationRepository, OrvantaApiClient>(
                api, [](OrvantaApiClient &c) { return new RemoteAdministrationRepository(c); });
        });

    provide<MedicalTypesRepository>(
        context, remote,
        [pair]() -> std::shared_ptr<MedicalTypesRepository> {
            return std::make_shared<LocalMedicalTypesRepository>(pair->current().main);
        },
        [api] {
            return bound<MedicalTypesRepository, OrvantaApiClient>(
                api, [](OrvantaApiClient &c) { return new RemoteMedicalTypesRepository(c); });
        });

    provide<IndicatorsRepository>(
        context, remote,
        [pair]() -> std::shared_ptr<IndicatorsRepository> {
            return std::make_shared<LocalIndicatorsRepository>(pair->current().main);
        },
        [api] {
            return bound<IndicatorsRepository, OrvantaApiClient>(
                api, [](OrvantaApiClient &c) { return new RemoteIndicatorsRepository(c); });
        });

    provide<ReportCellDataSupport>(
        context, remote,
        [pair] {
            return bound<ReportCellDataSupport, YearSqliteDatabases>(
                std::make_shared<YearSqliteDatabases>(pair->current()), [](YearSqliteDatabases &year) {
                    return new LocalReportCellDataSupport(*year.main, *year.userFormData);
                });
        },
        [api] {
            return bound<ReportCellDataSupport, OrvantaApiClient>(
                api, [](OrvantaApiClient &c) { return new RemoteReportCellDataSupport(c); });
        });

    provide<SummaryReportsRepository>(
        context, remote,
        [pair]() -> std::shared_ptr<SummaryReportsRepository> {
            const YearSqliteDatabases year = pair->current();
            return std::make_shared<LocalSummaryReportsRepository>(year.main, year.userFormData);
        },
        [api] {
            return bound<SummaryReportsRepository, OrvantaApiClient>(
                api, [](OrvantaApiClient &c) { return new RemoteSummaryReportsRepository(c); });
        });

    provide<CalculatedFormsRepository>(
        context, remote,
        [pair]() -> std::shared_ptr<CalculatedFormsRepository> {
            return std::make_shared<LocalCalculatedFormsRepository>(pair->current().main);
        },
        [api] {
            return bound<CalculatedFormsRepository, OrvantaApiClient>(
                api, [](OrvantaApiClient &c) { return new RemoteCalculatedFormsRepository(c); });
        });

    provide<SubReportsRepository>(
        context, remote,
        [pair] {
            return bound<SubReportsRepository, LocalDatabase>(
                pair->current().main, [](LocalDatabase &db) { return new LocalSubReportsRepository(db); });
        },
        [api] {
            return bound<SubReportsRepository, OrvantaApiClient>(
                api, [](OrvantaApiClient &c) { return new RemoteSubReportsRepository(c); });
        });
    // The level chooser and the window title read the levels through the
    // store of the same mode; each call builds its store, so a local one
    // borrows the pair open at that moment (the calls run on its executor).
    {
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
    }
    provide<SubReportDataFiles>(
        context, remote,
        [root]() -> std::shared_ptr<SubReportDataFiles> { return std::make_shared<LocalSubReportDataFiles>(root); },
        []() -> std::shared_ptr<SubReportDataFiles> { return std::make_shared<ServerMadeSubReportDataFiles>(); });
    provide<SubReportsSumming>(
        context, remote,
        [root]() -> std::shared_ptr<SubReportsSumming> { return std::make_shared<LocalSubReportsSumming>(root); },
        [api] {
            return bound<SubReportsSumming, OrvantaApiClient>(
                api, [](OrvantaApiClient &c) { return new RemoteSubReportsSumming(c); });
        });
    // The AI review reads the year's main database directly (titles,
    // layouts, neighbouring rows); working through the server it is not
    // offered, and a builder that is asked anyway says why.
    provide<ControlAiPromptBuilder>(
        context, remote,
        [pair] {
            return bound<ControlAiPromptBuilder, LocalDatabase>(
                pair->current().main, [](LocalDatabase &db) { return new ControlAiPromptBuilder(db); });
        },
        []() -> std::shared_ptr<ControlAiPromptBuilder> {
            throw AppError::state(QStringLiteral("ИИ-проверка работает только с базой данных года на этом компьютере"));
        });
    provide<FormTableLayoutLoader>(
        context, remote,
        [pair] {
            return bound<FormTableLayoutLoader, YearSqliteDatabases>(
                std::make_shared<YearSqliteDatabases>(pair->current()), [](YearSqliteDatabases &year) {
                    return new LocalFormDataEntryRepository(*year.main, *year.userFormData);
                });
        },
        []() -> std::shared_ptr<FormTableLayoutLoader> {
            throw AppError::state(QStringLiteral("ИИ-проверка работает только с базой данных года на этом компьютере"));
        });
    // Comments are generated from the year's main database; working through
    // the server there is none on this machine, and generation says so.
    provide<ControlCommentLookup>(
        context, remote,
        [pair] {
            return bound<ControlCommentLookup, LocalDatabase>(
                pair->current().main, [](LocalDatabase &db) { return new LocalControlCommentLookup(db); });
        },
        []() -> std::shared_ptr<ControlCommentLookup> {
            throw AppError::state(
                QStringLiteral("Комментарии генерируются только по базе данных года на этом компьютере"));
        });
}
