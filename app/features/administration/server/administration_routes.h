#pragma once

#include "server/http/api_router.h"

class ServerContext;

// The "/administration" group: the caller's administration tree, its nodes,
// the institution-type choices, the changes of the administration screen
// (supervisor), the regions of the federal register and the import of one
// region (supervisor), and the insertion of a ready-made tree (supervisor).
ApiRouter createAdministrationRouter(ServerContext &context);
