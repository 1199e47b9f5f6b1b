#pragma once

class StoreBuilders;

// Calls the store provider of every feature that declares one; the
// configuration writes its body from the features' CMake declarations.
void provideFeatureStores(StoreBuilders &builders);
