#pragma once

#include "server/http/api_router.h"

// The calculation conditions of calculated tables and the institution-type
// tree their dialog offers: reads for every caller with a token, writes for
// supervisors (a condition is part of the form's definition, shared by every
// summary report that recalculates it). The recalculation of a calculated
// form or table of a summary report, for a caller the report is assigned to.
ApiRouter createCalculationConditionsRouter();
