#pragma once

#include "server/http/api_router.h"

// The "/medical-types" group: the caller's institution types and the forms
// each fills (token), and the changes of the institution types screen
// (supervisor).
ApiRouter createMedicalTypesRouter();
