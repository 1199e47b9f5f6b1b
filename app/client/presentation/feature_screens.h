#pragma once

#include <memory>
#include <vector>

class AppContext;
class OrvantaRouter;

// The function a feature declares for its desktop routes (SCREENS of its
// orvanta_feature): the feature's folder, the function's name, the call.
struct FeatureScreens {
    using Register = void (*)(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);
    const char *feature;
    const char *function;
    Register registerRoutes;
};

// Every feature's screen registration in the order the features are
// declared; the configuration writes it (generated/client).
const std::vector<FeatureScreens> &featureScreens();
