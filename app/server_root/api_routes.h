#pragma once

#include "server/http/api_handler.h"

#include <memory>

class ServerContext;

// The server's composition root: every route group of this build mounted
// under /api/v1. A feature adds its create…Router here and nowhere else.
std::unique_ptr<ApiHandler> createApiHandler(ServerContext &context);
