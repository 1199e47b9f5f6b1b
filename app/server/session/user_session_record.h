#pragma once

#include "shared/services/config/app_runtime_config.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The working session of one user: which year, storage and report level it
// works on.
struct UserSessionRecord {
    int year = 0;
    QString activeDatabasePath;
    std::optional<qint64> activeSubReportId; // none: the annual report
    QDateTime updatedAt;

    // The global settings with this session's year, storage and report level.
    AppRuntimeConfig toRuntimeConfig(const AppRuntimeConfig &global) const;

    bool operator==(const UserSessionRecord &) const = default;
};
