/*
 * Registers the route whose builder assembles the review screen: services from the application
 * context, a view model for the controls, the review's view model on top of it, and then the
 * screen. Each call of the builder makes new view models over the store and executor of the form
 * controls services. Session data is looked up when asked for, not when the screen is built.
 */
#include "features/ai_review/presentation/ai_review_screen_routes.h"

#include "core/constants/app_version.h"
#include "core/router/orvanta_router.h"
#include "core/utils/app_error.h"
#include "features/ai_review/presentation/control_ai_review_screen.h"
#include "features/ai_review/presentation/control_ai_review_view_model.h"
#include "features/form_controls/presentation/form_controls_screen_routes.h"
#include "features/form_controls/presentation/form_controls_view_model.h"
#include "features/methodology_documents/data/methodology_storage.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"
#include "shared/data/form_table_layout_for_entry.h"

#include <QVariant>

namespace {

template <typename Store>
std::function<std::shared_ptr<Store>()> builderOf(const std::shared_ptr<const AppContext> &context)
{
    const auto builder = context->find<RepositoryBuilder<Store>>();
    // A missing builder shows when the returned function is called, not here, so putting the
    // services together does not fail in remote mode.
    return [builder]() -> std::shared_ptr<Store> {
        if (!builder)
            throw AppError::state(QStringLiteral("Control AI недоступен в режиме подключения к серверу"));
        return builder->build();
    };
}

} // namespace

void registerAiReviewRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    RouteDefinition route;
    route.path = QStringLiteral("/control-ai-review");
    route.name = QStringLiteral("controlAiReview");
    route.builder = [context](const RouteMatch &) -> QWidget * {
        FormControlsScreenServices services = formControlsScreenServices(context);
        ControlAiReviewServices review;
        review.executor = services.executor;
        review.controls = services.store;
        review.promptBuilder = builderOf<ControlAiPromptBuilder>(context);
        review.layouts = builderOf<FormTableLayoutLoader>(context);
        // Held weakly, so these functions do not keep an ended session alive; afterwards the
        // session function gives none and the methodology lister gets an empty root.
        const std::weak_ptr<OrvantaSessionScope> scope = context->find<OrvantaSessionScope>();
        review.session = [scope]() -> std::optional<ControlAiReviewSession> {
            const auto s = scope.lock();
            if (!s)
                return std::nullopt;
            return ControlAiReviewSession{s->config().year, s->data().applicationRoot, s->config().controlAi};
        };
        review.methodology = [scope]() -> std::shared_ptr<MethodologyFileLister> {
            const auto s = scope.lock();
            return std::make_shared<MethodologyStorage>(s ? s->data().applicationRoot : QString());
        };
        review.programVersion =
            QStringLiteral(ORVANTA_VERSION) + QLatin1Char('+') + QStringLiteral(ORVANTA_BUILD_NUMBER);
        auto controls = std::make_shared<FormControlsViewModel>(services.store, services.executor);
        controls->load();
        // review is moved from here and must not be used afterwards; services is still needed for
        // the screen.
        auto viewModel = std::make_shared<ControlAiReviewViewModel>(controls, std::move(review));
        // push holds the context weakly and does nothing once the context or its router is gone.
        const std::weak_ptr<const AppContext> weak = context;
        auto push = [weak](const QString &path, std::function<void()> onReturn) {
            const auto c = weak.lock();
            if (!c || !c->router())
                return;
            c->router()->push(path, [onReturn](const QVariant &) {
                // onReturn may be empty, and calling an empty std::function throws.
                if (onReturn)
                    onReturn();
            });
        };
        auto *screen = new ControlAiReviewScreen(viewModel, services, push);
        // The connection holds its own reference to controls, so the view model still exists when
        // the screen is destroyed and can be closed then.
        QObject::connect(screen, &QObject::destroyed, [controls] { controls->close(); });
        return screen;
    };
    router.addRoute(std::move(route));
}
