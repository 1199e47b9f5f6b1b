#pragma once

#include "server/auth/jwt_claims.h"
#include "server/session/user_database_pool.h"
#include "features/users/data/app_user_session.h"
#include "shared/services/config/app_runtime_config.h"

// What every protected request carries: who calls, on which working settings,
// and the caller's year pair, borrowed from the pool for this request.
struct ApiRequestContext {
    JwtClaims claims;
    AppUserSession userSession;
    AppRuntimeConfig config;
    YearPairLease lease;

    const YearSqliteDatabases &databases() const { return lease.databases(); }
};
