/*
 * Hands on the request context's own database pair by reference, so nothing is opened here.
 */
#include "server/server_repository_factory.h"

#include "server/http/api_request.h"
#include "server/http/api_request_context.h"
#include "server/server_context.h"

const YearSqliteDatabases &ServerRepositoryFactory::callerDatabases(const ApiRequest &request)
{
    return request.api().databases();
}
