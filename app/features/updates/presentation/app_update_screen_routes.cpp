#include "features/updates/presentation/app_update_screen_routes.h"

#include "core/async/serial_executor.h"
#include "core/constants/app_version.h"
#include "core/router/orvanta_router.h"
#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/form_controls/data/controls_ovt_file_importer.h"
#include "features/form_controls/data/form_controls_repository.h"
#include "features/report_forms/data/local_form_frs_import_service.h"
#include "features/report_forms/data/report_forms_repository.h"
#include "features/updates/data/program_package_applier.h"
#include "features/updates/data/remote_program_package_exchange.h"
#include "features/updates/data/remote_update_server.h"
#include "features/updates/data/remote_year_pack_exchange.h"
#include "features/updates/data/year_pack_meta_store.h"
#include "features/updates/presentation/app_update_screen.h"
#include "features/updates/presentation/app_update_view_model.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/api/orvanta_http_client.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_data_source_mode.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QUnhandledException>

#include <future>

namespace {

// Waits on a worker for work queued on the year's serial executor, and
// gives its own exception back.
template <typename Fn>
auto onExecutor(SerialExecutor &executor, Fn fn) -> std::invoke_result_t<Fn>
{
    auto future = executor.submit(std::move(fn));
    try {
        future.waitForFinished();
        if constexpr (std::is_void_v<std::invoke_result_t<Fn>>)
            return;
        else
            return future.result();
    } catch (const QUnhandledException &wrapped) {
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}

// A session operation that takes an action and reports on the UI thread,
// called from a worker and waited for; the action's own exception wins
// over the operation's text.
template <typename Arg>
void waitSessionOperation(
    const std::function<void(std::function<void(const Arg &)>, SessionOperationDone)> &operation,
    const std::function<void(const QString &)> &action)
{
    if (!operation)
        throw AppError::state(QStringLiteral("Операция сессии недоступна"));
    auto done = std::make_shared<std::promise<void>>();
    auto thrown = std::make_shared<std::exception_ptr>();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [operation, action, done, thrown] {
            operation(
                [action, thrown](const Arg &arg) {
                    try {
                        action(arg);
                    } catch (...) {
                        *thrown = std::current_exception();
                        throw;
                    }
                },
                [done, thrown](const std::optional<QString> &error) {
                    if (*thrown)
                        done->set_exception(*thrown);
                    else if (error)
                        done->set_exception(std::make_exception_ptr(AppError::state(*error)));
                    else
                        done->set_value();
                });
        },
        Qt::QueuedConnection);
    done->get_future().get();
}

YearPackFormPlanRisk::Mode riskMode(FormFrsImportMode mode)
{
    switch (mode) {
    case FormFrsImportMode::createNew:
        return YearPackFormPlanRisk::Mode::createNew;
    case FormFrsImportMode::structureOnly:
        return YearPackFormPlanRisk::Mode::structureOnly;
    case FormFrsImportMode::migrate:
        return YearPackFormPlanRisk::Mode::migrate;
    case FormFrsImportMode::wipeRequired:
        break;
    }
    return YearPackFormPlanRisk::Mode::wipeRequired;
}

} // namespace

AppUpdateInputs buildAppUpdateInputs(const std::shared_ptr<const AppContext> &context,
                                     const std::shared_ptr<QPointer<QWidget>> &dialogParent)
{
    const auto scope = context->find<OrvantaSessionScope>();
    const OrvantaSessionData session = scope ? scope->data() : OrvantaSessionData();
    const auto mode = context->find<OrvantaDataSourceMode>();
    const bool remote = mode && mode->remote;
    const auto executor = context->get<SerialExecutor>();
    const auto forms = context->get<RepositoryBuilder<ReportFormsRepository>>();
    const auto controls = context->get<RepositoryBuilder<FormControlsRepository>>();
    const auto meta = context->get<RepositoryBuilder<YearPackMetaStore>>();
    const auto userSession = context->find<AppUserSessionService>();
    const std::shared_ptr<OrvantaApiClient> api = remote ? context->find<OrvantaApiClient>() : nullptr;

    AppUpdateInputs in;
    in.applicationRoot = session.applicationRoot;
    in.config = session.config;
    in.useRemote = remote;
    in.isServiceManager = userSession && userSession->isServiceManager();
    in.programVersion = QStringLiteral(ORVANTA_VERSION);
    in.programBuildNumber = QStringLiteral(ORVANTA_BUILD_NUMBER);

    const auto http = std::make_shared<OrvantaHttpClient>();
    const QString updateKey = session.config.updateKey;
    in.fetchBinManifest = [http, updateKey] { return RemoteUpdateServer(*http).fetchBinManifest(updateKey); };
    in.fetchYearManifest = [http, updateKey](int year) { return RemoteUpdateServer(*http).fetchYearManifest(year, updateKey); };
    in.downloadVerified = [http, updateKey](const QString &location, const QString &target, const QString &sha) {
        RemoteUpdateServer(*http).downloadVerified(location, target, sha, updateKey);
    };
    const QString root = session.applicationRoot;
    in.installProgramPackage = [root](const QString &zip, const QString &current, const QString &target) {
        ProgramPackageApplier(UpdatePaths(root))
            .applyZipAndScheduleRestart(QCoreApplication::applicationFilePath(), true, current, target, zip);
    };
    if (api) {
        in.serverProgramStatus = [api] { return RemoteProgramPackageExchange(*api).programStatus(); };
        in.pushProgramPackageToServer = [api](const QByteArray &package, const QString &version) {
            RemoteProgramPackageExchange(*api).uploadPackage(package, version);
        };
        in.yearPack.uploadContentMigrations = [api](const QString &folder) {
            RemoteYearPackUploads(*api).uploadContentMigrations(folder);
        };
        in.yearPack.uploadYearFiles = [api](const QString &pack) { RemoteYearPackUploads(*api).uploadYearFiles(pack); };
    }

    const AppRuntimeConfig config = session.config;
    const QString storageRoot = normalizeDatabaseStorageRoot(config.resolvedActiveEntry(root).path, root);
    const QString yearDir = yearDirectoryPath(storageRoot, config.year);
    SerialExecutor *exec = executor.get();
    in.yearPack.summarizeFormDataRisk = [exec, forms, config, yearDir](const QString &pack) {
        return YearPackApplyService::summarizeFormDataRisk(pack, [&](const QString &frs) {
            return onExecutor(*exec, [&] {
                const FormFrsImportPlan plan = forms->build()->planFrsImportFromFile(frs, config.year, yearDir);
                return YearPackFormPlanRisk{plan.formName, riskMode(plan.mode), plan.hasUserData};
            });
        });
    };
    in.yearPack.importFrsFile = [exec, forms, config, yearDir](const QString &frs, bool wipeConfirmed) {
        onExecutor(*exec, [&] {
            const auto repository = forms->build();
            const FormFrsImportPlan plan = repository->planFrsImportFromFile(frs);
            const bool wipe = plan.mode == FormFrsImportMode::wipeRequired ? wipeConfirmed : true;
            QString backupDir;
            if (plan.mode == FormFrsImportMode::migrate || plan.mode == FormFrsImportMode::wipeRequired)
                backupDir = FormFrsImportService::defaultExcelBackupDir(plan.formName, yearDir, plan.formId);
            repository->applyFrsImport(plan, backupDir, wipe, config.year, yearDir);
        });
    };
    in.yearPack.importCndFile = [exec, forms](const QString &form, const QString &cnd) {
        QFile file(cnd);
        if (!file.open(QIODevice::ReadOnly))
            throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(cnd, file.errorString()));
        const QString text = decodeBytes(file.readAll());
        onExecutor(*exec, [&] {
            const auto repository = forms->build();
            const std::optional<qint64> id = repository->formIdByName(form.toUpper());
            if (!id)
                throw AppError::state(QStringLiteral("Форма «%1» не найдена для импорта формул из %2").arg(form, cnd));
            repository->importCalculatedFormulasFromLegacyText(*id, text);
        });
    };
    in.yearPack.importControlsFile = [exec, controls](const QString &ovt, bool replaceAll,
                                                      const std::optional<QString> &reportDir) {
        return onExecutor(*exec, [&] {
            const auto repository = controls->build();
            const ControlsImportResult r = ControlsOvtFileImporter(*repository).importFromFile(
                ovt, reportDir, replaceAll ? ControlsImportMode::replace : ControlsImportMode::append);
            return YearPackControlsOutcome{r.error, r.inserted, r.rejected, r.mismatchedFilePath};
        });
    };
    // Working through the server, the versions go only through the API
    // client; without one there is nothing to read or write them with.
    if (!remote || api) {
        in.yearPack.readYearPackMeta = [exec, meta, root, storageRoot, config] {
            return onExecutor(*exec, [&] {
                const UpdatePaths paths(root);
                PersistedUpdateState state = PersistedUpdateState::load(paths);
                return meta->build()->readMigratingFromUpdateState(paths, state, storageRoot, config.year);
            });
        };
        in.yearPack.writeYearPackMeta = [exec, meta](const YearPersistedVersions &versions) {
            onExecutor(*exec, [&] { meta->build()->write(versions); });
        };
    }
    const auto schema = session.withSchemaSuspended;
    in.yearPack.withSchemaSuspended = [schema](const std::function<void(const QString &)> &action) {
        waitSessionOperation<QString>(schema, action);
    };
    if (!remote) {
        const auto files = session.withYearFilesSuspended;
        in.yearPack.withYearFilesSuspended = [files](const std::function<void(const QString &)> &action) {
            waitSessionOperation<QString>(files, action);
        };
    }

    in.confirmFormDataRisk = [dialogParent](const YearPackFormRiskSummary &summary) {
        QWidget *parent = dialogParent ? dialogParent->data() : nullptr;
        return parent && app_update_dialogs::confirmFormDataRisk(parent, summary);
    };
    in.showRejectedControls = [dialogParent](int inserted, int rejected, const std::optional<QString> &report) {
        if (QWidget *parent = dialogParent ? dialogParent->data() : nullptr)
            app_update_dialogs::showRejectedControls(parent, inserted, rejected, report);
    };
    return in;
}

void registerAppUpdateRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    RouteDefinition route;
    route.path = QStringLiteral("/app-update");
    route.name = QStringLiteral("appUpdate");
    route.builder = [context](const RouteMatch &) -> QWidget * {
        const auto scope = context->find<OrvantaSessionScope>();
        const OrvantaSessionData session = scope ? scope->data() : OrvantaSessionData();
        const QString storageRoot =
            normalizeDatabaseStorageRoot(session.config.resolvedActiveEntry(session.applicationRoot).path, session.applicationRoot);
        // The risk question and the rejected controls open over the screen,
        // which is made after the view model it shows.
        auto dialogParent = std::make_shared<QPointer<QWidget>>();
        auto viewModel = std::make_shared<AppUpdateViewModel>(buildAppUpdateInputs(context, dialogParent));
        auto *screen = new AppUpdateScreen(context, viewModel, yearDirectoryPath(storageRoot, session.config.year));
        *dialogParent = screen;
        return screen;
    };
    router.addRoute(std::move(route));
}
