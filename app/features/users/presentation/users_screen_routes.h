#pragma once

#include <memory>

class AppContext;
class OrvantaRouter;

// "/users" (route name "users"); the router's gate lets only supervisors in.
void registerUsersRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);
