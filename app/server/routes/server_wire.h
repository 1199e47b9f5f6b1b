#pragma once

#include "shared/data/json_support.h"

// What the authentication routes show of the service manager, who is no
// stored user; stored users travel as appUserRecordToJson writes them.
namespace server_wire {

Json serviceManagerUserJson();

} // namespace server_wire
