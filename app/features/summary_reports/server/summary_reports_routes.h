#pragma once

#include "server/http/api_router.h"

// The "/summary-reports" group. GET "/summary-reports" lists the reports the
// caller may see; a supervisor asking "forAdmin" sees all of them.
ApiRouter createSummaryReportsRouter();
