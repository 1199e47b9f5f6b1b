#pragma once

#include <QList>
#include <QString>
#include <optional>

// One node of a batch for AdministrationRepository::insertImportedTree. A
// batch lists parents before their children: parentIndex names an earlier
// node of the same list (from 0); a node without one becomes a root.
struct AdministrationImportNode {
    QString title;
    qint64 medicalType = 0;
    QString orvanta1Id;
    std::optional<qint64> parentIndex;
    // Travels with the node on the wire; never stored.
    std::optional<QString> okatoCode;

    bool operator==(const AdministrationImportNode &) const = default;
};

// Both modes refuse an empty batch before anything is sent or written.
void requireImportNodes(const QList<AdministrationImportNode> &nodes);
