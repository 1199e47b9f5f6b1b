#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// How the structure import of one form of a year pack would treat the
// year's entered data, as the store of the current mode plans it.
struct YearPackFormPlanRisk {
    enum class Mode { createNew, structureOnly, migrate, wipeRequired };
    QString formName; // as the plan reports it (upper-cased)
    Mode mode = Mode::createNew;
    bool hasUserData = false;
};

// The forms whose entered data an installation would erase or shift.
struct YearPackFormRiskSummary {
    QStringList wipeWithData;
    QStringList migrateWithData;
    QStringList wipeRequired;

    bool needsUserConfirmation() const { return !wipeWithData.isEmpty() || !migrateWithData.isEmpty(); }
    bool operator==(const YearPackFormRiskSummary &) const = default;

    // The question the user is asked before such an installation.
    QString questionText() const;
};

// Walks the folders of an unpacked year pack for its installation:
//   forms/<F>/<F>.frs, forms/<F>/<F>.cnd, forms/<F>/forms|Forms/** (print templates),
//   controls/*.ovt, indicators/*.stt, migrations/*.sql.
// Only the direct children of those folders are looked at (a form's print
// templates are copied whole). Extensions are compared lower-cased. Every
// walk stops at the first failing callback or file operation; what was done
// before it stays. Synchronous: callers run it off the UI thread.
class YearPackApplyService {
public:
    using ImportFrs = std::function<void(const QString &frsPath)>;
    using ImportCnd = std::function<void(const QString &formFolderName, const QString &cndPath)>;
    using ImportControls = std::function<void(const QString &ovtPath, bool replaceAll)>;
    using PlanFrs = std::function<YearPackFormPlanRisk(const QString &frsPath)>;

    // <packRoot>/forms/<F>/<F>.frs of every form folder holding one, in
    // code-unit order of the whole path.
    static QStringList listFormFrsPaths(const QString &packRoot);

    // For each form folder in the order the file system lists them: its
    // .frs, then its .cnd, then (copyPrintForms) its print templates into
    // <yearFolder>/forms.
    void importFormsAndAttachments(bool copyPrintForms, const QString &packRoot, const ImportCnd &importCnd,
                                   const ImportFrs &importFrs, const QString &yearFolder) const;
    // The .ovt files by base name; the first replaces every control of the
    // year, the others are appended.
    void importControlsDirectory(const QString &packRoot, const ImportControls &importControls) const;
    // The direct .stt files into <yearFolder>/indicators.
    void copyIndicatorSttFiles(const QString &packRoot, const QString &yearFolder) const;

    // Plans every form of the pack (nothing is changed) and collects the
    // forms at risk; a planning error reaches the caller.
    static YearPackFormRiskSummary summarizeFormDataRisk(const QString &packRoot, const PlanFrs &plan);

    // The direct .sql files of <packRoot>/migrations as (base name, UTF-8
    // text), by name; a file that is not UTF-8 fails.
    static std::vector<std::pair<QString, QString>> readContentScripts(const QString &migrationsFolder);
};
