#pragma once

#include <QList>
#include <QString>

// What the indicators output offers for choice besides the organisation
// tree (shared/data/organisation_tree.h): institution types by id and name,
// not the records the institution-type screen edits.
namespace indicators {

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
