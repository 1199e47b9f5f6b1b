/*
 * Declares the one call that adds this screen's route to a router.
 */
#pragma once

#include <memory>

class AppContext;
class OrvantaRouter;

// "/calculated-forms".
void registerCalculatedFormsRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);
