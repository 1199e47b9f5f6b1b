#pragma once

#include "features/report_levels/data/sub_report_data_files.h"

#include <QString>

// Creates <storage root>/<year>/data<id>.db with the user-data tables.
class LocalSubReportDataFiles : public SubReportDataFiles {
public:
    explicit LocalSubReportDataFiles(QString applicationRoot) : _applicationRoot(std::move(applicationRoot)) {}
    void ensureDataFile(const AppRuntimeConfig &config, qint64 levelId) override;

private:
    QString _applicationRoot;
};

// Through the server: the file already exists there.
class ServerMadeSubReportDataFiles : public SubReportDataFiles {
public:
    void ensureDataFile(const AppRuntimeConfig &, qint64) override {}
};
