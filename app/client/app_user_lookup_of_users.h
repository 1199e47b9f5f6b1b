#pragma once

#include "features/app_user_session/data/app_user_lookup.h"
#include "shared/app/repository_builder.h"

class UsersRepository;

// The logins of the desktop session checked against the users store.
AppUserLookup appUserLookupOf(RepositoryBuilder<UsersRepository> users);
