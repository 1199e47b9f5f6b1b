#pragma once

#include "server/http/api_router.h"

class ServerContext;

// /app-users: whether users exist (public), and the supervisor's list,
// creation, change and deletion of the server's users.
ApiRouter createUsersRouter(ServerContext &context);
