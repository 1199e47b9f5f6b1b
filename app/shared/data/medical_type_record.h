#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <optional>

// One institution type.
struct MedicalTypeRecord {
    qint64 id = 0;
    QString type; // the type's name
    qint64 sort = 0;
    std::optional<qint64> parentId;
    bool inheritFormsFromParent = false;

    static MedicalTypeRecord fromJson(const Json &j);
    Json toJson() const;
    bool operator==(const MedicalTypeRecord &) const = default;
};

// On the wire {"record": {...}, "children": [...]}.
struct MedicalTypeTreeNode {
    MedicalTypeRecord record;
    QList<MedicalTypeTreeNode> children;

    static MedicalTypeTreeNode fromJson(const Json &j);
    Json toJson() const;
    bool operator==(const MedicalTypeTreeNode &) const = default;
};

// One row of an institution-type picker.
struct MedicalTypeDropdownRow {
    qint64 id = 0;
    QString displayLabel; // the name after one "-" per level of depth and a blank
    bool selectable = true; // only types without children

    static QString labelFor(const QString &typeName, int depth);

    static MedicalTypeDropdownRow fromJson(const Json &j);
    Json toJson() const;
    bool operator==(const MedicalTypeDropdownRow &) const = default;
};
