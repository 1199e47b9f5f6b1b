/*
 * Builds the address of a batch's review screen and registers the route that turns such an address
 * back into a screen, so the path prefix must match in both functions.
 */
#include "features/table_structure/presentation/table_structure_screen_routes.h"

#include "core/async/serial_executor.h"
#include "core/router/orvanta_router.h"
#include "core/router/route_location.h"
#include "features/table_structure/presentation/table_axis_mutation_review_screen.h"
#include "shared/app/app_context.h"
#include "shared/app/repository_builder.h"

QString tableStructureReviewPath(const QString &batchId)
{
    return QStringLiteral("/table-structure-review/") + encodeUriComponent(batchId);
}

void registerTableStructureRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    RouteDefinition route;
    route.path = QStringLiteral("/table-structure-review/:batchId");
    route.name = QStringLiteral("tableStructureReview");
    // The lambda holds the context by value, keeping it alive as long as the route keeps its
    // builder.
    route.builder = [context](const RouteMatch &match) -> QWidget * {
        const auto builder = context->get<RepositoryBuilder<TableStructureRepository>>();
        // The view model stores the executor by reference, so the executor must outlive it.
        auto viewModel = std::make_shared<TableAxisMutationViewModel>([builder] { return builder->build(); },
                                                                      *context->get<SerialExecutor>());
        auto *screen = new TableAxisMutationReviewScreen(context, viewModel);
        // Loading starts after the screen is constructed, so no stateChanged from it can come
        // earlier.
        viewModel->loadBatch(match.param(QStringLiteral("batchId")));
        return screen;
    };
    router.addRoute(std::move(route));
}
