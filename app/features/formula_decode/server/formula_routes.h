#pragma once

#include "server/http/api_router.h"

// POST /formula/decode (token): a reference decoded on the caller's main database.
ApiRouter createFormulaRouter();
