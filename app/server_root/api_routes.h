#pragma once

#include "server/http/api_handler.h"

#include <memory>

class ServerContext;

// The server's composition root: the health route and every feature's route
// groups (ROUTES of its orvanta_feature) mounted under /api/v1. No two
// features' routes match one path, so the features' order does not decide
// which route answers.
std::unique_ptr<ApiHandler> createApiHandler(ServerContext &context);
