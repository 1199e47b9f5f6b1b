#pragma once

#include <memory>

class AppContext;
class OrvantaRouter;

// "/methodology-conversion" (name "methodologyConversion"), local mode only.
void registerMethodologyDocumentsRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);
