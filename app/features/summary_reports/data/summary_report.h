#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// One summary report: a set of administration tree nodes whose values are
// summed.
struct SummaryReport {
    qint64 id = 0;
    QString title;
    QString orvanta1Id; // id in the legacy program
    QList<qint64> includeAdministration; // in stored order
    qint64 sort = 0;
    bool needRecalc = true;
    std::optional<QDateTime> dateRecalc;
    QDateTime dateUpdate = QDateTime::fromMSecsSinceEpoch(0);
    bool useForCalculatedForms = false;

    bool operator==(const SummaryReport &) const = default;
};
