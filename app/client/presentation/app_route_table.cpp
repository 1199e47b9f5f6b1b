// The desktop program's route table.
//
// How a feature adds its screens: in its presentation folder it declares
//
//   void register<Feature>Routes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);
//
// (in <feature>_screen_routes.h), registering its paths with router.addRoute
// or router.addShell, and adds ONE line calling it in registerFeatureRoutes
// below, at its place in the order. Its screens read their stores through
// context->get<RepositoryBuilder<XRepository>>() and run store calls on
// context->get<SerialExecutor>(). A path whose feature has not registered yet
// shows the router's not-found page. The gate, the blocked paths and the
// admin-only screens below apply to every route; a feature adds no guard of
// its own for them.

#include "client/presentation/app_route_table.h"

#include "client/presentation/home_screen_routes.h"
#include "core/router/route_location.h"
#include "features/app_user_session/domain/admin_mode_service.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/administration/presentation/administration_screen_routes.h"
#include "features/ai_review/presentation/ai_review_screen_routes.h"
#include "features/app_user_session/presentation/app_user_session_screen_routes.h"
#include "features/calculated_forms/presentation/calculated_forms_screen_routes.h"
#include "features/form_controls/presentation/form_controls_screen_routes.h"
#include "features/form_data_entry/presentation/form_data_entry_screen_routes.h"
#include "features/indicators/presentation/indicators_screen_routes.h"
#include "features/medical_types/presentation/medical_types_screen_routes.h"
#include "features/methodology_documents/presentation/methodology_documents_screen_routes.h"
#include "features/table_structure/presentation/table_structure_screen_routes.h"
#include "features/updates/presentation/app_update_screen_routes.h"
#include "features/users/presentation/users_screen_routes.h"
#include "features/report_forms/presentation/report_forms_screen_routes.h"
#include "features/report_levels/presentation/report_levels_screen_routes.h"
#include "features/summary_reports/presentation/summary_reports_screen_routes.h"
#include "shared/app/app_context.h"

namespace {

const QString kLoginPath = QStringLiteral("/app-user-login");

void registerFeatureRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    // In this order: home; report levels; summary reports; calculated
    // forms; login; users; institution types; administration; indicators
    // (with the redirects of /indicators/by-*); controls; report forms; the
    // AI review; methodology conversion; updates; the form data entry shell.
    registerHomeRoutes(router, context);
    registerReportLevelsRoutes(router, context);
    registerSummaryReportsRoutes(router, context);
    registerCalculatedFormsRoutes(router, context);
    registerAppUserSessionRoutes(router, context);
    registerUsersRoutes(router, context);
    registerMedicalTypesRoutes(router, context);
    registerAdministrationRoutes(router, context);
    registerIndicatorsRoutes(router, context);
    registerFormControlsRoutes(router, context);
    registerReportFormsRoutes(router, context);
    registerAiReviewRoutes(router, context);
    registerMethodologyDocumentsRoutes(router, context);
    registerAppUpdateRoutes(router, context);
    registerFormDataEntryRoutes(router, context);
    registerTableStructureRoutes(router, context);
}

} // namespace

QString effectivePathForAuth(const RouteMatch &state)
{
    const QString path = state.location.path;
    return path.isEmpty() ? QStringLiteral("/") : path;
}

std::optional<QString> appUserRedirect(const RouteMatch &state, const AppUserSessionService &session)
{
    if (!session.isInitialized())
        return std::nullopt;
    const QString path = effectivePathForAuth(state);
    if (!session.loginRequired()) {
        if (path == kLoginPath) {
            const QString from = state.location.queryValue(QStringLiteral("from"));
            return from.isEmpty() ? QStringLiteral("/") : from;
        }
        // Only the users screen is closed to the others; every other screen
        // opens, and the server refuses the changes a caller may not make.
        if (path == QLatin1String("/users") && !session.isSupervisor())
            return QStringLiteral("/");
        return std::nullopt;
    }
    if (path == kLoginPath)
        return std::nullopt;
    QString requested = path;
    if (state.location.hasQuery())
        requested += QLatin1Char('?') + state.location.queryString();
    return kLoginPath + QStringLiteral("?from=") + encodeUriComponent(requested);
}

std::optional<QString> appGlobalRedirect(const RouteMatch &state, const AppUserSessionService &session,
                                         const AdminModeService &adminMode, const PlatformCapabilities &capabilities)
{
    if (auto gate = appUserRedirect(state, session))
        return gate;
    const QString path = effectivePathForAuth(state);
    if (capabilities.isRouteBlocked(path))
        return QStringLiteral("/");
    if ((path == QLatin1String("/control-ai-review") || path == QLatin1String("/control-comment-review")
         || path.startsWith(QLatin1String("/table-structure-review/")))
        && !adminMode.isAdminMode())
        return QStringLiteral("/");
    return std::nullopt;
}

std::unique_ptr<OrvantaRouter> createAppRouter(const std::shared_ptr<AppContext> &context,
                                               const PlatformCapabilities &capabilities)
{
    auto router = std::make_unique<OrvantaRouter>();
    context->setRouter(router.get());
    const std::shared_ptr<AppUserSessionService> session = context->get<AppUserSessionService>();
    const std::shared_ptr<AdminModeService> adminMode = context->get<AdminModeService>();
    registerFeatureRoutes(*router, context);
    // The services outlive no router of theirs: they hold none, and the
    // capture keeps them alive for the router's lifetime.
    router->setGlobalRedirect([session, adminMode, capabilities](const RouteMatch &state) {
        return appGlobalRedirect(state, *session, *adminMode, capabilities);
    });
    OrvantaRouter *raw = router.get();
    QObject::connect(session.get(), &AppUserSessionService::changed, raw, [raw] { raw->refresh(); });
    QObject::connect(adminMode.get(), &AdminModeService::changed, raw, [raw] { raw->refresh(); });
    raw->go(QStringLiteral("/"));
    return router;
}
