#pragma once

#include "server/http/api_router.h"

class ServerContext;

// The "/form-controls" group: catalogue reads for the controls editor and
// the syntax check, the filtered list, single controls, bulk and
// exchange-file imports. Reads need a token, changes a supervisor.
ApiRouter createFormControlsRouter(ServerContext &context);
