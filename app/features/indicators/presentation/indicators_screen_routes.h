#pragma once

#include <memory>

class AppContext;
class OrvantaRouter;

// "/indicator-methodologies" (route name "indicatorMethodologies") with its
// child ":mid/editor" ("indicatorMethodologyEditor"), and "/indicators/output"
// with the redirects of the old "/indicators/by-…" paths.
void registerIndicatorsRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);
