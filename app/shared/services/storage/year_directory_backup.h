#pragma once

#include <QString>
#include <optional>

// Zips <storage root>/<year> (reason "delete") below the application root's
// backups, then deletes the directory. Nothing happens and none is returned
// when the directory is missing; when the zip fails the directory is left
// untouched and the error is thrown. Returns the zip's path.
std::optional<QString> backupAndDeleteYearDirectory(const QString &applicationRoot, const QString &storageRoot, int year);
