#pragma once

#include "features/indicators/data/indicators_picker_tree_nodes.h"
#include "shared/data/organisation_tree.h"

#include <QList>
#include <QString>
#include <optional>

// The institution types as rows, from which both the local and the remote
// store build the type picker tree (the remote store from the server's tree).
struct IndicatorsMedicalTypeFlatRow {
    qint64 id = 0;
    QString type;
    qint64 sort = 0;
    std::optional<qint64> parentId;
};

// How a choice in the indicators output resolves to organisations, over the
// organisation tree both stores load.
namespace indicators_flat {

QList<indicators::MedicalTypeTreeNode> medicalTypeTree(const QList<IndicatorsMedicalTypeFlatRow> &rows);
// Depth first, children by ascending id; a leaf gives itself, an id not in the tree nothing.
QList<qint64> leafAdministrationIdsUnder(const QList<OrganisationTreeNode> &tree, qint64 id);
// Every node of the tree whose type is a leaf type under the type, ascending.
QList<qint64> hospitalIdsForMedicalTypeSubtree(const QList<OrganisationTreeNode> &tree,
                                               const QList<IndicatorsMedicalTypeFlatRow> &types, qint64 typeId);
// The union of the leaves under each node, ascending, each once.
QList<qint64> hospitalIdsUnderNodes(const QList<OrganisationTreeNode> &tree, const QList<qint64> &nodes);

} // namespace indicators_flat
