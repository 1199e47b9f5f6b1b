#pragma once

#include "shared/data/administration_record.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// One row of table administration while the tree is built.
struct SummaryAdminFlatRow {
    qint64 id = 0;
    QString title;
    std::optional<qint64> parentId; // none for a root
    qint64 sort = 0;
};

// The rows as a tree: siblings by sort, then id; a row whose parent is not
// among the rows is left out with everything under it.
QList<SummaryAdminNode> buildSummaryAdminTree(const QList<SummaryAdminFlatRow> &rows);

// The leaves the composition stands for, each once, in tree order. A chosen
// node stands for the leaves under it, a chosen leaf for itself; a territory
// without organisations is a leaf of its own. Ids not in the tree add nothing.
QList<qint64> expandSelectedToLeafHospitalIds(const QList<SummaryAdminNode> &roots, const QSet<qint64> &selected);

// The tree cut down to what a caller may see: a node outside the allowed set
// gives way to its allowed descendants at its own level.
QList<SummaryAdminNode> filterSummaryAdminTree(const QList<SummaryAdminNode> &roots, const QSet<qint64> &allowed);
