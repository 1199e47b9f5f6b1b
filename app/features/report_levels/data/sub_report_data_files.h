#pragma once

#include <QtGlobal>

struct AppRuntimeConfig;

// The data file a new report level needs beside data0.db. Locally it is made
// here; through the server the server makes it when the level is created,
// so the remote form has nothing left to do.
class SubReportDataFiles {
public:
    virtual ~SubReportDataFiles() = default;
    virtual void ensureDataFile(const AppRuntimeConfig &config, qint64 levelId) = 0;
};
