#pragma once

#include "features/report_levels/data/sub_reports_summing.h"

#include <QString>

// Sums with SubReportsMergeService on the files under the application root.
class LocalSubReportsSumming : public SubReportsSumming {
public:
    explicit LocalSubReportsSumming(QString applicationRoot) : _applicationRoot(std::move(applicationRoot)) {}
    void sumIntoTarget(const AppRuntimeConfig &config, const QList<qint64> &sourceIds, qint64 targetId) override;

private:
    QString _applicationRoot;
};
