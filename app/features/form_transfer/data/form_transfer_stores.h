#pragma once

class StoreBuilders;

// Provides the builders of this feature's stores, local and over the server.
void provideFormTransferStores(StoreBuilders &builders);
