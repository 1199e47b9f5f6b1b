#pragma once

#include "server/http/api_router.h"

class ServerContext;

// GET and PATCH /session: the caller's working year, storage and report level.
ApiRouter createSessionRouter(ServerContext &context);
