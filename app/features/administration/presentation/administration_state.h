/*
 * Describes what the administration screen can show as one variant, so exactly one stage holds at
 * a time and data exists just in the ready one. A default-constructed state is the initial one,
 * the variant's first alternative.
 */
#pragma once

#include "shared/data/administration_record.h"
#include "shared/data/medical_type_record.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

struct AdministrationInitial {
    bool operator==(const AdministrationInitial &) const = default;
};

struct AdministrationLoading {
    bool operator==(const AdministrationLoading &) const = default;
};

struct AdministrationReady {
    QList<AdministrationTreeNode> tree;
    QList<MedicalTypeDropdownRow> medicalTypeOptions;
    // Empty when nothing is selected; a lookup in tree may still find no node for it.
    std::optional<qint64> selectedId;

    bool operator==(const AdministrationReady &other) const;
};

struct AdministrationError {
    QString message;
    bool operator==(const AdministrationError &) const = default;
};

using AdministrationState =
    std::variant<AdministrationInitial, AdministrationLoading, AdministrationReady, AdministrationError>;

// Depth first over the tree; null when no node has the id.
const AdministrationTreeNode *findAdministrationNode(const QList<AdministrationTreeNode> &nodes, qint64 id);
