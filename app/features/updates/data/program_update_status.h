#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a server says of its own program: the version it runs and the
// program package it hands out to its remote clients.
struct ProgramUpdateStatus {
    QString appVersion;
    bool packageAvailable = false;
    // The trimmed text of program.version beside the published package.
    std::optional<QString> packagedVersion;
    int schemaVersion = 0;

    bool operator==(const ProgramUpdateStatus &) const = default;
};

// The program package as a server hands it out.
struct ServerProgramPackage {
    QByteArray bytes;
    // The version the answer's header names; none when it names none.
    std::optional<QString> headerVersion;
};
