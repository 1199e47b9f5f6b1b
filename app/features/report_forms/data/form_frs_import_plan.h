#pragma once

#include "features/report_forms/data/form_data_migration_map.h"
#include "features/report_forms/data/frs_form_data.h"

#include <QString>
#include <QStringList>
#include <optional>

enum class FormFrsImportMode { createNew, structureOnly, migrate, wipeRequired };

QString formFrsImportModeName(FormFrsImportMode mode);
std::optional<FormFrsImportMode> formFrsImportModeFromName(const QString &name);

// What applying a structure file will do; a value shown to the user and
// applied once.
struct FormFrsImportPlan {
    FormFrsImportMode mode = FormFrsImportMode::wipeRequired;
    QString formName;
    FrsFormData frs;
    QString toHash;
    std::optional<qint64> formId;
    std::optional<QString> currentHash;
    std::optional<FormDataMigrationMap> map;
    bool hasUserData = false;

    FormFrsImportPlan copyWith(bool newHasUserData) const
    {
        FormFrsImportPlan p = *this;
        p.hasUserData = newHasUserData;
        return p;
    }
    bool operator==(const FormFrsImportPlan &) const = default;
};

struct FormFrsImportResult {
    qint64 formId = 0;
    FormFrsImportMode mode = FormFrsImportMode::structureOnly;
    QStringList orphanedTables;
    qint64 excelBackupFiles = 0;

    bool operator==(const FormFrsImportResult &) const = default;
};

// What importForm hands back.
struct FormImportOutcome {
    qint64 formId = 0;
    QStringList orphanedTables;
};
