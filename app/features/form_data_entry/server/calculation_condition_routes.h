#pragma once

#include "server/http/api_router.h"

// The calculation conditions of calculated tables and the institution-type
// tree their dialog offers: reads for every caller with a token, writes for
// supervisors (a condition is part of the form's definition, shared by every
// summary report that recalculates it).
void addCalculationConditionRoutes(ApiRouter &router);
