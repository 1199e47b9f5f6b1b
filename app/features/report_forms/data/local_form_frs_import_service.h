#pragma once

#include "features/report_forms/data/form_frs_import_plan.h"

#include <optional>

class LocalDatabase;
class ReportFormsRepository;

// Imports a form structure file into a year whose users may have stored
// values for that form: planning chooses the mode, applying carries it out
// (backup, then shift or wipe, then the structure and its hash).
//
// A migrate records the transition in the main database before it moves
// any value and notes each database once shifted, so that a migrate that
// failed half way is finished by the next import of the same file instead
// of shifting the same values twice.
class FormFrsImportService {
public:
    FormFrsImportService(LocalDatabase &main, ReportFormsRepository &repository) : _main(main), _repository(repository) {}

    FormFrsImportPlan planFromFile(const QString &path, std::optional<int> year, const QString &yearDir) const;
    FormFrsImportPlan planFromContent(const QString &content, const QList<FormDataMigrationMap> &candidateMaps,
                                      std::optional<int> year, const QString &yearDir) const;
    FormFrsImportPlan planFromData(const FrsFormData &frs, std::optional<int> year, const QString &yearDir,
                                   const QList<FormDataMigrationMap> &candidateMaps = {},
                                   const QString &frsPath = {}) const;
    FormFrsImportResult apply(const FormFrsImportPlan &plan, const QString &backupDir, bool wipeConfirmed,
                              std::optional<int> year, const QString &yearDir) const;

    // <year dir>/form_import_backup/<safe stem of the form name>/<ms>.
    static QString defaultExcelBackupDir(const QString &formName, const QString &yearDir,
                                         std::optional<qint64> formId = std::nullopt);
    // The form name as a folder name: a safe file stem; a name that cleans
    // to nothing or to dots only becomes "form_<id>".
    static QString backupFolderStem(const QString &formName, std::optional<qint64> formId);
    // Throws unless the folder resolves inside <year dir>/form_import_backup.
    static void checkBackupDirInsideYear(const QString &backupDir, const QString &yearDir);

private:
    LocalDatabase &_main;
    ReportFormsRepository &_repository;
};
