#pragma once

#include "server/http/api_router.h"

class ServerContext;

// The /app-update group: the server's program status and package for its
// remote clients, the program upload of the service manager (installed on
// the server, which then restarts), and the parts of a year pack that only
// the server can place in the caller's working year (files, content SQL,
// the pack's versions).
ApiRouter createAppUpdateRouter(ServerContext &context);
