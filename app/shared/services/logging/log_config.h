#pragma once

#include "shared/data/json_support.h"

#include <QString>

// The "logs" section of the settings file.
struct LogConfig {
    bool enabled = true;
    QString filePath = QStringLiteral("orvanta.log");
    qint64 maxFileSizeKb = 1024;
    QString remoteUrl;

    // A present value of the wrong JSON type throws: the whole settings file
    // then fails to load. A non-object gives the defaults.
    static LogConfig fromJson(const Json &j);
    Json toJson() const;
    bool operator==(const LogConfig &) const = default;
};
