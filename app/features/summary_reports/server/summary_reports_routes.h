#pragma once

#include "server/http/api_router.h"

// The "/summary-reports" group. The list shows the reports the caller may
// see (a supervisor asking "forAdmin" sees all of them); creating, changing
// and deleting need a supervisor; exchange files and recalculation need the
// caller's right to the report.
ApiRouter createSummaryReportsRouter();
