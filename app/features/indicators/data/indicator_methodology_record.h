#pragma once

#include <QList>
#include <QString>
#include <optional>

// One node of the indicator methodology tree.
struct IndicatorMethodologyRecord {
    qint64 id = 0;
    QString title;
    std::optional<qint64> parentId; // none for a root
    qint64 sort = 0;

    bool operator==(const IndicatorMethodologyRecord &) const = default;
};

struct IndicatorMethodologyTreeNode {
    IndicatorMethodologyRecord record;
    QList<IndicatorMethodologyTreeNode> children;

    bool operator==(const IndicatorMethodologyTreeNode &) const = default;
};
