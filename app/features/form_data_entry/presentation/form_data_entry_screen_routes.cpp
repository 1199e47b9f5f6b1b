/*
 * Registers the form entry screen and the table screen nested under it in one shell, plus a
 * summary table route outside that shell. The shell builder makes a child context that can create
 * a form entry view model, and the page builders reach that context through a shared holder, so
 * both screens of one visit are handed the same scope. Destroying the shell's widget empties the
 * holder. The summary route uses the context passed in directly and never touches the holder.
 */
#include "features/form_data_entry/presentation/form_data_entry_screen_routes.h"

#include "core/async/serial_executor.h"
#include "core/router/orvanta_router.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/form_data_entry/presentation/form_data_entry_screen.h"
#include "features/form_data_entry/presentation/form_data_entry_view_model.h"
#include "features/form_data_entry/presentation/form_table_fill_worksheet_screen.h"
#include "shared/app/app_context.h"
#include "shared/app/repository_builder.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kShellKey = QStringLiteral("formDataEntry");

// The scope of the open form entry shell: the view model of the form entry
// screen, seen by the table route nested under it.
struct FormDataEntryShellScope {
    // Null until the shell builder or a page builder fills it, and again once the widget of the
    // shell it belongs to is destroyed.
    std::shared_ptr<AppContext> current;
};

std::shared_ptr<AppContext> makeShellContext(const std::shared_ptr<const AppContext> &context)
{
    auto scope = AppContext::childOf(context);
    // The factory captures the parent context, not the scope: a scope that held itself through its
    // own factory would never be freed.
    scope->provideLazy<FormDataEntryViewModel>([context]() {
        std::optional<QSet<qint64>> allowed;
        if (auto session = context->find<AppUserSessionService>()) {
            // Without a session, or for the service manager, allowed stays unset and the tree is
            // not filtered. A session with no administration ids gives an empty set instead, which
            // lets no node through.
            if (session->currentSession() && !session->isServiceManager()) {
                const QList<qint64> ids = session->currentSession()->administrationIds();
                allowed = QSet<qint64>(ids.begin(), ids.end());
            }
        }
        return std::make_shared<FormDataEntryViewModel>(
            context->get<RepositoryBuilder<FormDataEntryRepository>>()->build(), context->get<SerialExecutor>(),
            allowed, context);
    });
    return scope;
}

QWidget *tableScreen(const std::shared_ptr<const AppContext> &context, FormTableFillScreenParams params,
                     const RouteMatch &match)
{
    // A tableId missing from the match arrives here as 0 and ends at the label. One owner is
    // enough: the nested route sets hospitalId, the summary route summaryReportId.
    if (params.tableId <= 0 || (!params.hospitalId && !params.summaryReportId)) {
        auto *label = new QLabel(QStringLiteral("Таблица не найдена"));
        label->setAlignment(Qt::AlignCenter);
        return label;
    }
    params.returnToCalculatedForms = match.query(QStringLiteral("return")) == QLatin1String("calculated-forms");
    // Made inside its page, so its widgets are polished once, in place.
    return new FormTableFillWorksheetScreen(context, params, match.pageParent);
}

} // namespace

void registerFormDataEntryRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    auto shell = std::make_shared<FormDataEntryShellScope>();
    auto scopeFor = [shell, context]() {
        if (!shell->current)
            shell->current = makeShellContext(context);
        return std::shared_ptr<const AppContext>(shell->current);
    };

    RouteDefinition table;
    table.path = QStringLiteral("table/:hospitalId/:tableId");
    table.name = QStringLiteral("formTableFill");
    table.builder = [scopeFor](const RouteMatch &match) -> QWidget * {
        FormTableFillScreenParams params;
        params.hospitalId = match.intParam(QStringLiteral("hospitalId"));
        params.tableId = match.intParam(QStringLiteral("tableId")).value_or(0);
        return tableScreen(scopeFor(), params, match);
    };

    RouteDefinition entry;
    entry.path = QStringLiteral("/form-data-entry");
    entry.name = QStringLiteral("formDataEntry");
    entry.builder = [scopeFor](const RouteMatch &) -> QWidget * {
        const auto scope = scopeFor();
        auto viewModel = scope->get<FormDataEntryViewModel>();
        auto *screen = new FormDataEntryScreen(scope, viewModel);
        // A page rebuilt within the same visit finds the tree in the shared view model and skips
        // the load; a tree that is still empty, for instance after a failure, is requested again.
        if (viewModel->state().adminTree.isEmpty())
            viewModel->load();
        return screen;
    };
    entry.children << table;

    ShellRouteDefinition definition;
    definition.key = kShellKey;
    definition.builder = [shell, context](QWidget *navigator) -> QWidget * {
        // A new shell entry: a fresh view model for this visit.
        shell->current = makeShellContext(context);
        auto *outer = new QWidget();
        auto *layout = new QVBoxLayout(outer);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        std::weak_ptr<AppContext> mine = shell->current;
        QObject::connect(outer, &QObject::destroyed, [shell, mine] {
            // The old widget may be destroyed after a new visit has begun. Then current is the new
            // scope, mine is the old one or null, and the new scope stays. The weak pointer keeps
            // this handler from prolonging the old scope's life.
            if (shell->current && shell->current == mine.lock())
                shell->current.reset();
        });
        return outer;
    };
    definition.routes << entry;
    router.addShell(std::move(definition));

    RouteDefinition summary;
    summary.path = QStringLiteral("/summary-reports/table/:summaryReportId/:tableId");
    summary.name = QStringLiteral("summaryReportTable");
    summary.builder = [context](const RouteMatch &match) -> QWidget * {
        FormTableFillScreenParams params;
        params.summaryReportId = match.intParam(QStringLiteral("summaryReportId"));
        params.tableId = match.intParam(QStringLiteral("tableId")).value_or(0);
        return tableScreen(context, params, match);
    };
    router.addRoute(std::move(summary));
}
