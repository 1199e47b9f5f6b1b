#pragma once

#include "server/http/api_router.h"

// The "/indicators" group: the caller's methodology tree, titles, formulas
// and methodology file text (any token), the changes of them (supervisor),
// and the grouped read of organisations' own values that the breakdown by
// organisation uses (each organisation checked against the caller's rights).
ApiRouter createIndicatorsRouter();
