#pragma once

#include "shared/domain/axis_mutation_records.h"

#include <QList>
#include <QString>

// The change items of one formula owner (a control, a calculation
// condition, an indicator formula cell).
struct AxisMutationEntityGroup {
    QString entityKey;
    AxisMutationChangeKind kind = AxisMutationChangeKind::control;
    QString title;
    // Indices into the batch's change list, in batch order.
    QList<qsizetype> itemIndices;

    AxisMutationCheckStatus worstStatus(const QList<AxisMutationChangeItem> &items) const;
    bool isBlocking(const QList<AxisMutationChangeItem> &items) const;
    std::optional<QString> commentBefore(const QList<AxisMutationChangeItem> &items) const;
    std::optional<QString> commentManual(const QList<AxisMutationChangeItem> &items) const;
    QString effectiveComment(const QList<AxisMutationChangeItem> &items) const;
    bool deleteControl(const QList<AxisMutationChangeItem> &items) const;
};

namespace AxisMutationEntityGrouping {

QList<AxisMutationEntityGroup> groupItems(const QList<AxisMutationChangeItem> &items);
QString entityKey(const AxisMutationChangeItem &item);
QString groupTitle(const AxisMutationChangeItem &item);
QString fieldLabel(const std::optional<QString> &field);

} // namespace AxisMutationEntityGrouping

namespace AxisMutationIndicatorTitleStamp {

// Every node from each leaf upward, the leaf included, never a top node
// (parent null) nor one missing from the map; a cycle ends the walk.
QList<qint64> nodeIdsExcludingRoot(const QList<qint64> &leafIds, const QHash<qint64, std::optional<qint64>> &parents);

} // namespace AxisMutationIndicatorTitleStamp
