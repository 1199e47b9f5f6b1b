/*
 * Lays out the health answer as a plain JSON object from the two versions its caller passes in.
 */
#include "server/routes/health_wire.h"
#include "shared/data/json.h"

namespace health_wire {

JsonHolder healthAnswer(const QString &appVersion, int schemaVersion)
{
    Json body = Json::object();
    body["status"] = "ok";
    body["appVersion"] = appVersion;
    body["schemaVersion"] = schemaVersion;
    return body;
}

} // namespace health_wire
