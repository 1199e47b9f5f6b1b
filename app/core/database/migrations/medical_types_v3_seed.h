#pragma once

#include <QList>
#include <QString>
#include <optional>

class LocalDatabase;

// One institution type of the seed delivered with the program.
struct MedicalTypeSeedRow {
    qint64 id = 0;
    QString type;
    qint64 sort = 0;
    std::optional<qint64> parentId;

    bool operator==(const MedicalTypeSeedRow &) const = default;
};

// Tab-separated lines: id, name (may itself hold tabs), sort, parent id
// (0 = a root). Blank lines are skipped; no header line.
QList<MedicalTypeSeedRow> parseMedicalTypesV3Tsv(const QString &text);

// Parents before their children, otherwise in file order. Throws when a
// parent is not in the seed or the rows form a cycle.
QList<MedicalTypeSeedRow> medicalTypesTopologicalInsertOrder(const QList<MedicalTypeSeedRow> &rows);

// Replaces the rows of medical_types by the seed, inside the caller's
// transaction.
void applyMedicalTypesV3Seed(LocalDatabase &database, const QString &seedText);

// The seed asset of the program: the Qt resource when the application
// library carries it, else the copy compiled into this library.
QString medicalTypesV3SeedText();

// Resource path of the seed asset.
QString medicalTypesV3SeedResourcePath();
