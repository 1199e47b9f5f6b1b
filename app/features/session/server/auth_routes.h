#pragma once

#include "server/http/api_router.h"

class ServerContext;

// POST /auth/login, /auth/refresh, /auth/logout and GET /auth/me.
ApiRouter createAuthRouter(ServerContext &context);
