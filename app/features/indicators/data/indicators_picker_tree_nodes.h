#pragma once

#include <QList>
#include <QString>

// What the indicators output offers for choice. These are the feature's own
// nodes: the picker needs ids and names only, not the records that the
// administration and institution-type screens edit.
namespace indicators {

struct AdministrationTreeNode {
    qint64 id = 0;
    QString title;
    QList<AdministrationTreeNode> children;

    bool operator==(const AdministrationTreeNode &) const = default;
};

struct MedicalTypeTreeNode {
    qint64 id = 0;
    QString type;
    QList<MedicalTypeTreeNode> children;

    bool operator==(const MedicalTypeTreeNode &) const = default;
};

} // namespace indicators

struct IndicatorsSummaryReportItem {
    qint64 id = 0;
    QString title;

    bool operator==(const IndicatorsSummaryReportItem &) const = default;
};
