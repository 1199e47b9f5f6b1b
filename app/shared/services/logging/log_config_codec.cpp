/*
 * Maps the log settings to and from a JSON object under the same four keys, with each field's
 * initial value in the struct serving as the fallback handed to its strict reader.
 */
#include "shared/services/logging/log_config.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

LogConfig LogConfig::fromJson(const Json &j)
{
    LogConfig c;
    if (!j.is_object())
        return c;
    c.enabled = json::strictBool(j, "enabled", c.enabled);
    c.filePath = json::strictString(j, "filePath", c.filePath);
    c.maxFileSizeKb = json::strictInt(j, "maxFileSizeKb", c.maxFileSizeKb);
    c.remoteUrl = json::strictString(j, "remoteUrl", c.remoteUrl);
    return c;
}

Json LogConfig::toJson() const
{
    Json j = Json::object();
    j["enabled"] = enabled;
    j["filePath"] = filePath;
    j["maxFileSizeKb"] = maxFileSizeKb;
    j["remoteUrl"] = remoteUrl;
    return j;
}
