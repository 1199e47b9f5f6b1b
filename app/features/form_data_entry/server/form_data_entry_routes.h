#pragma once

#include "server/http/api_router.h"

// The routes of data entry under "/form-data-entry": navigation, fill
// presence, table look-ups and layouts, fill contexts, cell values of an
// organisation or a summary report, breakdowns and recalculations. Each runs
// the local form data store on the caller's working year.
ApiRouter createFormDataEntryRouter();
