#pragma once

#include <QList>
#include <QSet>
#include <QString>

// One node of the organisation tree of data entry: a territory or an
// organisation (a leaf), children in display order.
struct FormDataAdminNode {
    qint64 id = 0;
    QString title;
    qint64 medicalType = 0;
    QList<FormDataAdminNode> children;

    bool isLeaf() const { return children.isEmpty(); }
    // Written out: a defaulted comparison cannot see through the list of its own type.
    bool operator==(const FormDataAdminNode &other) const;
};

// The tree cut down to the allowed ids: a disallowed node gives way to its
// filtered children at its own level, an allowed one keeps its place under
// its nearest allowed ancestor.
QList<FormDataAdminNode> filterFormDataAdminTreeByAllowedIds(const QList<FormDataAdminNode> &roots,
                                                             const QSet<qint64> &allowedIds);

// Every leaf under a selected node (a selected leaf itself), depth-first in
// display order, each once.
QList<FormDataAdminNode> formDataAdminLeavesUnderSelection(const QList<FormDataAdminNode> &roots,
                                                           const QSet<qint64> &selectedIds);
