/*
 * Builds a reference decoder over the main database that the factory gives for the request's
 * caller.
 */
#include "features/formula_decode/server/formula_decode_server_repository.h"

#include "server/server_repository_factory.h"

std::unique_ptr<FormulaDecoder> serverFormulaDecoder(const ApiRequest &request)
{
    return std::make_unique<FormulaReferenceDecodeService>(*ServerRepositoryFactory::callerDatabases(request).main);
}
