/*
 * Declares the function that adds this screen to the router.
 */
#pragma once

#include <memory>

class AppContext;
class OrvantaRouter;

// "/medical-types" (route name "medicalTypes").
void registerMedicalTypesRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);
