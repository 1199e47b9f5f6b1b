/*
 * Gives the blocked route list for each mode and matches a path by whole segments, so a longer
 * name with the same beginning stays open.
 */
#include "client/platform_capabilities.h"

PlatformCapabilities PlatformCapabilities::local()
{
    return {};
}

PlatformCapabilities PlatformCapabilities::remote()
{
    return {QStringList{QStringLiteral("/control-ai-review"), QStringLiteral("/methodology-conversion")}};
}

bool PlatformCapabilities::isRouteBlocked(const QString &path) const
{
    for (const QString &blocked : blockedRoutePaths) {
        if (path == blocked || path.startsWith(blocked + QLatin1Char('/')))
            return true;
    }
    return false;
}
