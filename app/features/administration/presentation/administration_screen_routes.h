/*
 * Declares the function that adds the administration page to a router.
 */
#pragma once

#include <memory>

class AppContext;
class OrvantaRouter;

// "/administration" (route name "administration").
void registerAdministrationRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);
