/*
 * Registers the route whose builder makes a new view model and screen on every call, so no
 * selection carries over between openings. The context must supply the repository builder, which
 * is dereferenced at once.
 */
#include "features/medical_types/presentation/medical_types_screen_routes.h"

#include "core/async/serial_executor.h"
#include "core/router/orvanta_router.h"
#include "features/medical_types/data/medical_types_repository.h"
#include "features/medical_types/presentation/medical_types_screen.h"
#include "features/medical_types/presentation/medical_types_view_model.h"
#include "shared/app/app_context.h"
#include "shared/app/repository_builder.h"

void registerMedicalTypesRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context)
{
    RouteDefinition route;
    route.path = QStringLiteral("/medical-types");
    route.name = QStringLiteral("medicalTypes");
    route.builder = [context](const RouteMatch &) -> QWidget * {
        auto *viewModel = new MedicalTypesViewModel(*context->get<RepositoryBuilder<MedicalTypesRepository>>(),
                                                    context->get<SerialExecutor>());
        auto *screen = new MedicalTypesScreen(context, viewModel);
        // Started after the screen has connected, so that it receives the loading state as well.
        viewModel->load();
        return screen;
    };
    router.addRoute(std::move(route));
}
