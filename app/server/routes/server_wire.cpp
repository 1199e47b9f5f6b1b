/*
 * Builds the fixed user object that stands for the service manager, without any database lookup.
 */
#include "server/routes/server_wire.h"

namespace server_wire {

Json serviceManagerUserJson()
{
    Json j = Json::object();
    j["login"] = "manager";
    j["userType"] = "supervisor";
    j["isServiceManager"] = true;
    return j;
}

} // namespace server_wire
