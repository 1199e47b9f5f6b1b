/*
 * Registers the two control routes and gathers the services their screens need from the
 * application context. Each time a route is opened, its builder assembles a fresh set of services,
 * and the controls route also creates a view model that lives until its screen is destroyed.
 * Services that may be absent are looked up with find and handled where they are used.
 */
#include "features/form_controls/presentation/form_controls_screen_routes.h"

#include "core/async/serial_executor.h"
#include "core/router/orvanta_router.h"
#include "core/utils/app_error.h"
#include "features/app_user_session/domain/admin_mode_service.h"
#include "features/form_controls/presentation/control_comment_review_screen.h"
#include "features/form_controls/presentation/form_controls_screen.h"
#include "features/form_controls/presentation/form_controls_screen_services.h"
#include "features/form_controls/presentation/form_controls_view_model.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"

namespace {

// Back pops the screen the user came from; with nothing to pop it goes to
// the fallback path.
std::function<void()> goBackOr(const std::weak_ptr<const AppContext> &weak, const QString &fallback)
{
    // The context is held weakly, so this function does not keep it alive; once the context or its
    // router is gone, the call does nothing.
    return [weak, fallback] {
        const auto c = weak.lock();
        if (!c || !c->router())
            return;
        if (c->router()->canPop())
            c->router()->maybePop();
        else
            c->router()->go(fallback);
    };
}

} // namespace

FormControlsScreenServices formControlsScreenServices(const std::shared_ptr<const AppContext> &context)
{
    FormControlsScreenServices s;
    s.executor = context->get<SerialExecutor>();
    const auto stores = context->get<RepositoryBuilder<FormControlsRepository>>();
    s.store = [stores] { return stores->build(); };
    const auto lookups = context->find<RepositoryBuilder<ControlCommentLookup>>();
    // A missing lookup throws when a comment is asked for, not while the services are gathered, so
    // the screen still opens without it.
    s.commentLookup = [lookups]() -> std::shared_ptr<ControlCommentLookup> {
        if (!lookups)
            throw AppError::state(QStringLiteral("Нет базы данных года для генерации комментариев"));
        return lookups->build();
    };
    if (const auto decoders = context->find<RepositoryBuilder<FormulaDecoder>>())
        s.decoder = decoders->build();
    const std::weak_ptr<OrvantaSessionScope> scope = context->find<OrvantaSessionScope>();
    // The year is read anew on each call, so a changed session is noticed. A year of 0 or less
    // counts as none, and the audit then skips its targets.
    s.reportYear = [scope]() -> std::optional<int> {
        const auto session = scope.lock();
        if (!session || session->config().year <= 0)
            return std::nullopt;
        return session->config().year;
    };
    const std::shared_ptr<AdminModeService> admin = context->find<AdminModeService>();
    s.isAdminMode = [admin] { return admin && admin->isAdminMode(); };
    // The receiver is the connection's context object, so Qt drops the connection when the screen
    // is destroyed. Without the service an empty connection is returned.
    s.watchAdminMode = [admin](QObject *receiver, std::function<void()> fn) {
        if (!admin)
            return QMetaObject::Connection();
        return QObject::connect(admin.get(), &AdminModeService::changed, receiver, std::move(fn));
    };
    const std::weak_ptr<const AppContext> weak = context;
    s.goHome = [weak] {
        if (const auto c = weak.lock(); c && c->router())
            c->router()->go(QStringLiteral("/"));
    };
    s.goBack = goBackOr(weak, QStringLiteral("/"));
    fillPlatformDialogs(s);
    return s;
}

void registerFormControlsRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    RouteDefinition controls;
    controls.path = QStringLiteral("/form-controls");
    controls.name = QStringLiteral("formControls");
    controls.builder = [context](const RouteMatch &) -> QWidget * {
        FormControlsScreenServices services = formControlsScreenServices(context);
        auto viewModel = std::make_shared<FormControlsViewModel>(services.store, services.executor);
        // Loading starts before the screen exists; its constructor draws the current state itself,
        // so an early change is not lost.
        viewModel->load();
        auto *screen = new FormControlsScreen(viewModel, services);
        // The lambda shares ownership of the view model, so it is still alive when destroyed
        // fires, after the screen has released its own pointer.
        QObject::connect(screen, &QObject::destroyed, [viewModel] { viewModel->close(); });
        return screen;
    };
    router.addRoute(std::move(controls));

    RouteDefinition review;
    review.path = QStringLiteral("/control-comment-review");
    review.name = QStringLiteral("controlCommentReview");
    review.builder = [context](const RouteMatch &) -> QWidget * {
        FormControlsScreenServices services = formControlsScreenServices(context);
        // Replaces the default way back: with nothing to pop, the review returns to the controls
        // list and not to the start page.
        services.goBack = goBackOr(context, QStringLiteral("/form-controls"));
        return new ControlCommentReviewScreen(services);
    };
    router.addRoute(std::move(review));
}
