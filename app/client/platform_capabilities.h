#pragma once

#include <QString>
#include <QStringList>

// The route paths the current mode cannot serve: none locally; through a
// server, the screens that work on this machine's files and databases.
struct PlatformCapabilities {
    QStringList blockedRoutePaths;

    static PlatformCapabilities local();
    static PlatformCapabilities remote();

    // The path itself or anything below it ("/x" blocks "/x/y", not "/xy").
    bool isRouteBlocked(const QString &path) const;
};
