#pragma once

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

    bool operator==(const MedicalTypeRecord &) const = default;
};

// A type with the types under it.
struct MedicalTypeTreeNode {
    MedicalTypeRecord record;
    QList<MedicalTypeTreeNode> children;

    bool operator==(const MedicalTypeTreeNode &) const = default;
};

// One row of an institution-type picker.
struct MedicalTypeDropdownRow {
    qint64 id = 0;
    QString displayLabel; // the name after one "-" per level of depth and a blank
    bool selectable = true; // only types without children

    static QString labelFor(const QString &typeName, int depth);
    bool operator==(const MedicalTypeDropdownRow &) const = default;
};
