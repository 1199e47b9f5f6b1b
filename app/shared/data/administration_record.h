#pragma once

#include <QList>
#include <QString>
#include <optional>

// One node of the administration tree: a territory or a medical organisation.
struct AdministrationRecord {
    qint64 id = 0;
    QString title;
    std::optional<qint64> parentId; // none for a root
    qint64 medicalType = 0;         // institution type id
    bool country = false;
    qint64 sort = 0;
    QString orvanta1Id; // id in the legacy program

    bool operator==(const AdministrationRecord &) const = default;
};

struct AdministrationTreeNode {
    AdministrationRecord record;
    QList<AdministrationTreeNode> children; // display order

    bool operator==(const AdministrationTreeNode &) const = default;
};
