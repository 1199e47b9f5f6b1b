#pragma once

#include "server/http/api_router.h"

class ServerContext;

// The "/summary-reports" group. The list shows the reports the caller may
// see (a supervisor asking "forAdmin" sees all of them); every other route
// needs the caller's right to each report it names, and creating, changing,
// deleting and importing need a supervisor besides. A report a supervisor
// creates is assigned to her at once.
ApiRouter createSummaryReportsRouter(ServerContext &context);
