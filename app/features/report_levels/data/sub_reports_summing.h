#pragma once

#include <QList>

struct AppRuntimeConfig;

// The summing of report levels as the desktop program reaches it: on this
// machine's files of the configuration's storage and year, or on the
// server's files of the caller's year. Synchronous; run it as the action of
// the session's user-data suspension (OrvantaSessionData), so that the
// target may be the active level.
class SubReportsSumming {
public:
    virtual ~SubReportsSumming() = default;
    virtual void sumIntoTarget(const AppRuntimeConfig &config, const QList<qint64> &sourceIds, qint64 targetId) = 0;
};
