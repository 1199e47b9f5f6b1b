#pragma once

#include <memory>

class AppContext;
class OrvantaRouter;

// "/app-user-login" (query "from"): the login screen behind the login gate.
void registerAppUserSessionRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);
