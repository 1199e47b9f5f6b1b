#pragma once

#include "shared/domain/axis_mutation_structure_ops.h"

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// How stored values travel from one structure hash of a form to another:
// per table the structural operations to replay, in order. Travels as a
// JSON file in the folder "map" beside a form structure file.
struct FormDataMigrationMap {
    QString formName;
    QString fromHash;
    QString toHash;
    // Table name → operations, in insertion order.
    QList<QPair<QString, QList<AxisMutationStructureOps>>> tables;

    QString suggestedFileName() const;
    static QString hashFilePrefix(const QString &hash);
    // The map's toHash equals the target exactly and its fromHash, trimmed,
    // is not empty and equals the current hash.
    static bool matchesTransition(const QString &currentHash, const QString &targetHash, const FormDataMigrationMap &map);

    // Into the folder "map" beside the file (created when missing), as
    // indented UTF-8 JSON under the suggested name; the write goes through a
    // temporary file, so a failed write leaves no half map.
    void writeBesideFrs(const QString &frsPath) const;
    static std::optional<FormDataMigrationMap> tryLoadBesideFrs(const QString &currentHash, const QString &targetHash,
                                                                const QString &frsPath);
    static QList<FormDataMigrationMap> loadAllBesideFrs(const QString &frsPath);

    // Throws (invalid argument) for a table whose operations cannot be
    // replayed on stored values: too many of them.
    static void checkOperations(const QString &tableName, const QList<AxisMutationStructureOps> &ops);

    bool operator==(const FormDataMigrationMap &) const = default;
};
