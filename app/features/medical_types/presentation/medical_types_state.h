#pragma once

#include "features/medical_types/data/medical_type_form_list_item.h"
#include "shared/data/medical_type_record.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <variant>

struct MedicalTypesInitial {
    bool operator==(const MedicalTypesInitial &) const = default;
};

struct MedicalTypesLoading {
    bool operator==(const MedicalTypesLoading &) const = default;
};

struct MedicalTypesReady {
    QList<MedicalTypeTreeNode> tree;
    QList<MedicalTypeFormListItem> forms;
    std::optional<qint64> selectedTypeId;
    // The forms that apply to the selected type (empty without one).
    QSet<qint64> effectiveFormIds;
    // The selected type takes its parent's forms (never a top-level type).
    bool selectedInheritsForms = false;

    bool operator==(const MedicalTypesReady &other) const;
};

struct MedicalTypesError {
    QString message;
    bool operator==(const MedicalTypesError &) const = default;
};

using MedicalTypesState = std::variant<MedicalTypesInitial, MedicalTypesLoading, MedicalTypesReady, MedicalTypesError>;

// Depth first over the tree; null when no type has the id.
const MedicalTypeTreeNode *findMedicalTypeNode(const QList<MedicalTypeTreeNode> &nodes, qint64 id);
// The type is in the tree, inherits and has a parent.
bool medicalTypeInheritsForms(const QList<MedicalTypeTreeNode> &tree, std::optional<qint64> typeId);
