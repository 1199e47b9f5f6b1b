#pragma once

#include "shared/data/administration_record.h"

#include <QList>
#include <QSet>
#include <QString>

// One node of the organisation tree as data entry, summary reports and user
// assignments show it: a territory or an organisation (a leaf), children in
// display order. A territory without organisations is a leaf of its own.
struct OrganisationTreeNode {
    qint64 id = 0;
    QString title;
    qint64 medicalType = 0;
    QList<OrganisationTreeNode> children;

    bool isLeaf() const { return children.isEmpty(); }
    static OrganisationTreeNode fromTreeNode(const AdministrationTreeNode &node);
    // Written out: a defaulted comparison cannot see through the list of its own type.
    bool operator==(const OrganisationTreeNode &other) const;
};

// The tree cut down to the allowed ids: a disallowed node gives way to its
// filtered children at its own level, an allowed one keeps its place under
// its nearest allowed ancestor.
QList<OrganisationTreeNode> filterOrganisationTree(const QList<OrganisationTreeNode> &roots,
                                                   const QSet<qint64> &allowedIds);

// Every leaf under a selected node (a selected leaf itself), depth-first in
// display order, each once. Ids not in the tree add nothing.
QList<OrganisationTreeNode> organisationLeavesUnderSelection(const QList<OrganisationTreeNode> &roots,
                                                             const QSet<qint64> &selectedIds);
