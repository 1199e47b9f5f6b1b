/*
 * Looks up the caller's main database anew on each call and returns the repository by value.
 */
#include "features/form_controls/server/form_controls_server_repository.h"

#include "server/server_repository_factory.h"

LocalFormControlsRepository serverFormControlsRepository(const ApiRequest &request)
{
    return LocalFormControlsRepository(*ServerRepositoryFactory::callerDatabases(request).main);
}
