#pragma once

#include "server/http/api_router.h"

// GET /health: that the server runs, its program and schema version.
ApiRouter createHealthRouter();
