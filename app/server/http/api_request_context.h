#pragma once

#include "server/auth/jwt_claims.h"
#include "server/session/user_database_pool.h"
#include "shared/data/app_user_session.h"
#include "shared/services/config/app_runtime_config.h"

// What every protected request carries: who calls, on which working settings,
// and the caller's year pair, borrowed from the pool for this request.
struct ApiRequestContext {
    explicit ApiRequestContext(std::shared_ptr<const AppRuntimeConfig> working)
        : sharedConfig(std::move(working)), config(*sharedConfig)
    {
    }

    JwtClaims claims;
    AppUserSession userSession;
    // The working settings, shared with the other requests on the same ones.
    std::shared_ptr<const AppRuntimeConfig> sharedConfig;
    const AppRuntimeConfig &config;
    YearPairLease lease;

    // The caller's pair for reads and writes; taken at the first call.
    const YearSqliteDatabases &databases() const { return lease.databases(); }
    // For handlers that only read: shared with other readers of the pair.
    const YearSqliteDatabases &readDatabases() const { return lease.readDatabases(); }
    // A handler done with the databases lets others have them before it
    // builds its answer.
    void releaseDatabases() { lease.unlock(); }
};
