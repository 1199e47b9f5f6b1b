#pragma once

#include "client/platform_capabilities.h"
#include "core/router/orvanta_router.h"

#include <QString>
#include <memory>
#include <optional>

class AdminModeService;
class AppContext;
class AppUserSessionService;

// The path the login gate looks at: the router state's path, "/" when empty.
QString effectivePathForAuth(const RouteMatch &state);

// The login gate's target for a router state, or none.
std::optional<QString> appUserRedirect(const RouteMatch &state, const AppUserSessionService &session);

// The redirect run before every navigation: the login gate, then the paths
// the mode blocks, then the screens that need admin mode.
std::optional<QString> appGlobalRedirect(const RouteMatch &state, const AppUserSessionService &session,
                                         const AdminModeService &adminMode, const PlatformCapabilities &capabilities);

// The program's router over every feature's routes, starting at "/". The
// context must provide the AdminModeService and the AppUserSessionService;
// the router re-runs its redirect on every change of either. The context
// becomes the router's (screens reach it through context->router()).
std::unique_ptr<OrvantaRouter> createAppRouter(const std::shared_ptr<AppContext> &context,
                                               const PlatformCapabilities &capabilities);
