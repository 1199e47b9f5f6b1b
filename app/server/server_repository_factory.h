#pragma once

#include "core/database/year_sqlite_databases.h"

class ApiRequest;
class ServerContext;

// Builds, for one request, the feature repositories the route handlers work
// through, in their local form on open databases. Every repository only
// borrows its connections: the caller's pair belongs to the pool, the
// server's own pair to the context. Builders for further feature
// repositories take the caller's pair from callerDatabases().
class ServerRepositoryFactory {
public:
    // The caller's year pair; fails (a type failure) on a request without a
    // request context (public routes, GET /auth/me).
    static const YearSqliteDatabases &callerDatabases(const ApiRequest &request);
};
