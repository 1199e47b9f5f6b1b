#pragma once

#include "features/updates/data/update_paths.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The program package this installation hands out to others
// (updates/distributed/program.zip with its program.version): the server
// gives it to its remote clients, a service manager's client sends it to
// its server.
class DistributedProgramPackage {
public:
    explicit DistributedProgramPackage(UpdatePaths paths) : _paths(std::move(paths)) {}

    bool exists() const;
    // The trimmed text of program.version; none when the file is missing.
    // A file that cannot be read throws AppError.
    std::optional<QString> version() const;
    // The package and a version beside it that is not blank.
    bool isAvailable() const;
    // Throws AppError (not found when there is no package).
    QByteArray readBytes() const;

private:
    UpdatePaths _paths;
};
