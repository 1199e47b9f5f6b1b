#pragma once

#include "server/http/api_router.h"

// The fill-presence routes under "/form-data-entry/fill-presence": the
// catalogue of tables and the filled cells per organisation of the caller's
// working year, read by the local print store.
ApiRouter createFormDataPrintRouter();
