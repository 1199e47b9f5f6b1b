#pragma once

#include "features/report_forms/data/form_frs_import_plan.h"

#include <functional>
#include <optional>

class LocalDatabase;
class ReportFormsRepository;

// Imports a form structure file into a year whose users may have stored
// values for that form: planning chooses the mode, applying carries it out
// (backup, then shift or wipe, then the structure and its hash).
//
// A migrate or a wipe is one unit with the structure, its hash and the
// form's values: either the import finished, or the values are as they were
// before it. Each user-data file keeps a copy of the values it changes until
// main.db has the new structure; a run cut short is undone from those copies
// when the year is next opened (or before the next plan or apply).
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

    // Called after each step of a migrate or wipe ("backup", "marker",
    // "userData", "main"); tests stop the process there.
    using StepHook = std::function<void(const QString &step)>;
    void setStepHook(StepHook hook) { _hook = std::move(hook); }

private:
    void settleUnfinishedImports(const QString &yearDir, bool dropStaleCopies) const;
    void step(const QString &name) const
    {
        if (_hook)
            _hook(name);
    }

    LocalDatabase &_main;
    ReportFormsRepository &_repository;
    StepHook _hook;
};
