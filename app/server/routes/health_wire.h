#pragma once

#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"

#include <QString>

namespace health_wire {

// {"status": "ok", "appVersion", "schemaVersion"}: what a client reads to
// tell whether it may talk to this server.
JsonHolder healthAnswer(const QString &appVersion, int schemaVersion);

} // namespace health_wire
