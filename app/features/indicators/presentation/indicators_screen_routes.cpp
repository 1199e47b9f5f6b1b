/*
 * Connects the indicator paths to the widgets that show them. The builders hold the shared context
 * and create the view model and the screen at the moment a path is opened, handing the one to the
 * other before the load starts. The output screen also receives the report year and the access
 * limits, both read from the session at that time.
 */
#include "features/indicators/presentation/indicators_screen_routes.h"

#include "core/async/serial_executor.h"
#include "core/router/orvanta_router.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/indicators/presentation/indicator_editor_view_model.h"
#include "features/indicators/presentation/indicator_methodology_editor_screen.h"
#include "features/indicators/presentation/indicators_output_screen.h"
#include "features/indicators/presentation/indicators_output_view_model.h"
#include "features/indicators/presentation/methodology_tree_screen.h"
#include "features/indicators/presentation/methodology_tree_view_model.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"

#include <QLabel>

namespace {

// What the user of the session may see; the service manager (and no session) sees everything.
IndicatorsAccess accessOf(const std::shared_ptr<const AppContext> &context)
{
    // Two cases must stay apart here: an unset optional means no limit, while a set that is
    // present but empty allows nothing. A session with an empty list therefore yields an empty
    // set, not full access.
    IndicatorsAccess access;
    if (auto session = context->find<AppUserSessionService>()) {
        if (session->currentSession() && !session->isServiceManager()) {
            // The lists are held in locals because begin and end must come from the same list
            // object. Duplicates vanish in the set: 3, 3, 5 becomes 3, 5.
            const QList<qint64> admin = session->currentSession()->administrationIds();
            const QList<qint64> summaries = session->currentSession()->summaryReportIds();
            access.administrationIds = QSet<qint64>(admin.begin(), admin.end());
            access.summaryReportIds = QSet<qint64>(summaries.begin(), summaries.end());
        }
    }
    return access;
}

// Year 0 stands for a context without a session scope.
int reportYear(const std::shared_ptr<const AppContext> &context)
{
    if (const auto scope = context->find<OrvantaSessionScope>())
        return scope->config().year;
    return 0;
}

} // namespace

void registerIndicatorsRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    RouteDefinition editor;
    editor.path = QStringLiteral(":mid/editor");
    editor.name = QStringLiteral("indicatorMethodologyEditor");
    // The context is captured by value, since the builder runs long after the reference passed to
    // this function may have gone.
    editor.builder = [context](const RouteMatch &match) -> QWidget * {
        // A missing or non-numeric id gives a plain label, so the router still receives a widget
        // and no view model is created.
        const auto id = match.intParam(QStringLiteral("mid"));
        if (!id) {
            auto *label = new QLabel(QStringLiteral("Методика не найдена"));
            label->setAlignment(Qt::AlignCenter);
            return label;
        }
        auto *viewModel = new IndicatorEditorViewModel(*context->get<RepositoryBuilder<IndicatorsRepository>>(),
                                                       context->get<SerialExecutor>());
        auto *screen = new IndicatorMethodologyEditorScreen(context, viewModel, *id);
        viewModel->load(*id);
        return screen;
    };

    RouteDefinition tree;
    tree.path = QStringLiteral("/indicator-methodologies");
    tree.name = QStringLiteral("indicatorMethodologies");
    tree.builder = [context](const RouteMatch &) -> QWidget * {
        auto *viewModel = new MethodologyTreeViewModel(*context->get<RepositoryBuilder<IndicatorsRepository>>(),
                                                       context->get<SerialExecutor>());
        auto *screen = new MethodologyTreeScreen(context, viewModel);
        // Loading comes after the screen is built, because the screen connects to stateChanged in
        // its constructor and takes ownership of the view model there.
        viewModel->load();
        return screen;
    };
    // The child has to be attached before the parent is moved into the router; with id 12 the full
    // path reads /indicator-methodologies/12/editor.
    tree.children.append(std::move(editor));
    router.addRoute(std::move(tree));

    RouteDefinition output;
    output.path = QStringLiteral("/indicators/output");
    output.name = QStringLiteral("indicatorsOutput");
    output.builder = [context](const RouteMatch &) -> QWidget * {
        // Year and access are worked out inside the builder, so a session that begins after
        // registration still counts.
        auto *viewModel = new IndicatorsOutputViewModel(*context->get<RepositoryBuilder<IndicatorsRepository>>(),
                                                        *context->get<RepositoryBuilder<ReportCellDataSupport>>(),
                                                        context->get<SerialExecutor>(), reportYear(context),
                                                        accessOf(context));
        auto *screen = new IndicatorsOutputScreen(context, viewModel);
        viewModel->load();
        return screen;
    };
    router.addRoute(std::move(output));

    // These entries have a redirect and no builder; the match is ignored, so nothing of the old
    // path is passed on.
    for (const char *old : {"/indicators/by-lpu", "/indicators/by-medical-type", "/indicators/by-summary"}) {
        RouteDefinition redirect;
        redirect.path = QString::fromLatin1(old);
        redirect.redirect = [](const RouteMatch &) { return std::optional<QString>(QStringLiteral("/indicators/output")); };
        router.addRoute(std::move(redirect));
    }
}
