/*
 * Declares the registration of the home route, with forward declarations only.
 */
#pragma once

#include <memory>

class AppContext;
class OrvantaRouter;

// "/": the home screen.
void registerHomeRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);
