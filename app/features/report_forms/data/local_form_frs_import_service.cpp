#include "features/report_forms/data/local_form_frs_import_service.h"

#include "core/database/local_database.h"
#include "core/database/user_form_data_database.h"
#include "core/utils/app_error.h"
#include "features/report_forms/data/local_form_data_wipe_backup.h"
#include "features/report_forms/data/local_form_structure_hash_service.h"
#include "features/report_forms/data/local_form_user_data_axis_shift.h"
#include "features/report_forms/data/local_report_forms_repository.h"
#include "features/report_forms/data/report_forms_repository.h"
#include "features/report_forms/domain/frs_file_service.h"
#include "shared/services/export/export_text_cleaners.h"
#include "shared/services/formula/form_table_name_lookup.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/user_data_undo.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

namespace {

const QString kTag = QStringLiteral("FormDataMigration");

// The marker an import of the earlier kind left: it kept no copy of the
// values it changed, so what they hold is unknown.
QString legacyMarkerKey(qint64 formId)
{
    return QStringLiteral("form_import_migration:%1").arg(formId);
}

bool hasLegacyMarker(LocalDatabase &db, qint64 formId)
{
    return !db.rawQuery(QStringLiteral("SELECT 1 AS x FROM _schema_meta WHERE key = ?"), {legacyMarkerKey(formId)}).isEmpty();
}

QString runSubject(qint64 formId)
{
    return QStringLiteral("form_import:%1").arg(formId);
}

// Runs `work` on every database inside one transaction each, all of them
// still open when the last has run: a failure anywhere rolls every one back.
void inNestedTransactions(const QList<std::shared_ptr<LocalDatabase>> &databases, qsizetype i,
                          const std::function<void(LocalDatabase &tx, qsizetype index)> &work)
{
    if (i == databases.size())
        return;
    databases[i]->transaction([&](LocalDatabase &tx) {
        work(tx, i);
        inNestedTransactions(databases, i + 1, work);
    });
}

// The deepest existing folder on the way resolved through its links, the
// rest appended as written.
QString resolvedPath(const QString &path)
{
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    QStringList rest;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        rest.prepend(info.fileName());
        const QString parent = info.absolutePath();
        if (parent == existing)
            break;
        existing = parent;
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = existing;
    for (const QString &part : rest)
        canonical = QDir(canonical).filePath(part);
    return QDir::cleanPath(canonical);
}

} // namespace

QString FormFrsImportService::backupFolderStem(const QString &formName, std::optional<qint64> formId)
{
    const QString fallback = formId ? QStringLiteral("form_%1").arg(*formId) : QStringLiteral("form");
    const QString stem = sanitizeExportFileStem(formName.trimmed(), fallback);
    QString withoutDots = stem;
    withoutDots.remove(u'.');
    if (withoutDots.trimmed().isEmpty())
        return fallback;
    return stem;
}

QString FormFrsImportService::defaultExcelBackupDir(const QString &formName, const QString &yearDir,
                                                    std::optional<qint64> formId)
{
    return QDir(yearDir).filePath(QStringLiteral("form_import_backup/%1/%2")
                                      .arg(backupFolderStem(formName, formId))
                                      .arg(QDateTime::currentMSecsSinceEpoch()));
}

void FormFrsImportService::checkBackupDirInsideYear(const QString &backupDir, const QString &yearDir)
{
    const QString root = resolvedPath(QDir(yearDir).filePath(QStringLiteral("form_import_backup")));
    const QString dir = resolvedPath(backupDir);
    if (yearDir.isEmpty() || !dir.startsWith(root + u'/'))
        throw AppError(QStringLiteral("Папка бэкапа %1 лежит вне %2: импорт отменён").arg(backupDir, root), AppError::Kind::InvalidArgument);
}

FormFrsImportPlan FormFrsImportService::planFromFile(const QString &path, std::optional<int> year,
                                                     const QString &yearDir) const
{
    return planFromData(FrsFileService().parseFile(path), year, yearDir, {}, path);
}

FormFrsImportPlan FormFrsImportService::planFromContent(const QString &content,
                                                        const QList<FormDataMigrationMap> &candidateMaps,
                                                        std::optional<int> year, const QString &yearDir) const
{
    return planFromData(FrsFileService().parseContent(content, QStringLiteral("content")), year, yearDir, candidateMaps);
}

FormFrsImportPlan FormFrsImportService::planFromData(const FrsFormData &frs, std::optional<int> year,
                                                     const QString &yearDir,
                                                     const QList<FormDataMigrationMap> &candidateMaps,
                                                     const QString &frsPath) const
{
    const FormStructureHashService hashes(_main);
    FormFrsImportPlan plan;
    plan.frs = frs;
    plan.formName = frs.formName.toUpper();
    plan.toHash = hashes.computeFormHashFromFrs(frs);
    plan.formId = _repository.formIdByName(plan.formName);
    if (!plan.formId) {
        plan.mode = FormFrsImportMode::createNew;
        return plan;
    }
    // A run that did not finish is undone first, so the values and the hash
    // compared are those of the structure really in place. Where it cannot
    // be undone (no year folder known, or a run of the earlier kind that kept
    // no copies), neither the stored hash nor the values can be trusted: only
    // a wipe with backup is offered.
    settleUnfinishedImports(yearDir, false);
    const bool untrusted = hasLegacyMarker(_main, *plan.formId)
        || userdataundo::pending(_main, runSubject(*plan.formId)).has_value();
    // Planning writes nothing else: a missing stored hash is computed, and
    // stored only by the import that is then applied.
    plan.currentHash = untrusted ? std::optional<QString>(hashes.computeFormHash(*plan.formId))
                                 : hashes.readOrComputeFormHash(*plan.formId, false);
    if (untrusted) {
        plan.mode = FormFrsImportMode::wipeRequired;
        if (year && !yearDir.isEmpty())
            plan.hasUserData = FormDataWipeBackup(_main).hasAnyUserData(*plan.formId, *year, yearDir);
        return plan;
    }
    if (plan.currentHash && *plan.currentHash == plan.toHash) {
        plan.mode = FormFrsImportMode::structureOnly;
        return plan;
    }
    if (plan.currentHash) {
        for (const FormDataMigrationMap &m : candidateMaps)
            if (FormDataMigrationMap::matchesTransition(*plan.currentHash, plan.toHash, m)) {
                plan.map = m;
                break;
            }
        if (!plan.map && !frsPath.isEmpty())
            plan.map = FormDataMigrationMap::tryLoadBesideFrs(*plan.currentHash, plan.toHash, frsPath);
    }
    plan.mode = plan.map && FormDataMigrationMap::matchesTransition(plan.currentHash.value_or(QString()), plan.toHash, *plan.map)
        ? FormFrsImportMode::migrate
        : FormFrsImportMode::wipeRequired;
    if (year && !yearDir.isEmpty())
        plan.hasUserData = FormDataWipeBackup(_main).hasAnyUserData(*plan.formId, *year, yearDir);
    return plan;
}

FormFrsImportResult FormFrsImportService::apply(const FormFrsImportPlan &plan, const QString &backupDir,
                                                bool wipeConfirmed, std::optional<int> year,
                                                const QString &yearDir) const
{
    FormFrsImportResult result;
    result.mode = plan.mode;
    // A run this year did not finish is undone before this one starts; the
    // copies finished runs left go with an import that changes values.
    const bool changesValues = plan.mode == FormFrsImportMode::migrate || plan.mode == FormFrsImportMode::wipeRequired;
    settleUnfinishedImports(yearDir, changesValues);
    if (!changesValues) {
        // The structure and its hash in one transaction: a run cut short
        // never leaves a structure under another structure's hash.
        const FormImportOutcome outcome = _main.transaction([&](LocalDatabase &tx) {
            const FormImportOutcome written = LocalReportFormsRepository::importFormOn(tx, plan.frs);
            FormStructureHashService(tx).saveFormHash(written.formId, plan.toHash);
            return written;
        });
        result.formId = outcome.formId;
        result.orphanedTables = outcome.orphanedTables;
        return result;
    }

    // Everything is checked before anything is written.
    if (!plan.formId)
        throw AppError(QStringLiteral("План импорта формы %1 не содержит id формы").arg(plan.formName), AppError::Kind::InvalidArgument);
    if (plan.mode == FormFrsImportMode::migrate && !plan.map)
        throw AppError(QStringLiteral("План импорта формы %1 не содержит карты миграции").arg(plan.formName), AppError::Kind::InvalidArgument);
    if (plan.mode == FormFrsImportMode::wipeRequired && !wipeConfirmed)
        throw AppError(QStringLiteral("Импорт формы %1 требует подтверждения затирания данных").arg(plan.formName), AppError::Kind::InvalidArgument);
    const bool migrating = plan.mode == FormFrsImportMode::migrate;
    const qint64 formId = *plan.formId;
    const int theYear = year.value_or(0);
    const FormDataWipeBackup backup(_main);
    const QString currentHash = plan.currentHash.value_or(QString());
    if (migrating && hasLegacyMarker(_main, formId))
        throw AppError(QStringLiteral("Прерванный ранее импорт формы %1 не сохранил исходных значений; импортируйте с "
                                      "затиранием данных")
                           .arg(plan.formName),
                       AppError::Kind::InvalidArgument);
    const QList<qint64> tableIdsBefore = backup.tableIdsForForm(formId);

    // The map's tables, matched to the form's before anything changes.
    QList<QPair<qint64, QList<AxisMutationStructureOps>>> shifts;
    if (migrating) {
        QList<QPair<QString, qint64>> tables;
        for (const SqlRow &r : _main.rawQuery(QStringLiteral("SELECT id, table_name FROM form_tables WHERE form_id = ?"),
                                              {formId}))
            tables.append({r.toString("table_name"), r.toInt("id")});
        for (const auto &[mapTable, ops] : plan.map->tables) {
            FormDataMigrationMap::checkOperations(mapTable, ops);
            const QStringList wanted = tableNameLookupCandidates(mapTable);
            std::optional<qint64> tableId;
            for (const auto &[name, id] : tables) {
                for (const QString &c : tableNameLookupCandidates(name))
                    if (wanted.contains(c)) {
                        tableId = id;
                        break;
                    }
                if (tableId)
                    break;
            }
            if (!tableId) {
                AppLogger::instance().warning(
                    QStringLiteral("Миграция: таблица %1 не найдена в форме %2").arg(mapTable, plan.formName), kTag);
                continue;
            }
            if (!ops.isEmpty())
                shifts.append({*tableId, ops});
        }
    }
    QList<qint64> changedTables;
    for (const auto &shiftEntry : shifts)
        if (!changedTables.contains(shiftEntry.first))
            changedTables.append(shiftEntry.first);
    if (!migrating)
        changedTables = tableIdsBefore;

    const QString folder = backupDir.isEmpty() ? defaultExcelBackupDir(plan.formName, yearDir, formId) : backupDir;
    if (!yearDir.isEmpty())
        checkBackupDirInsideYear(folder, yearDir);
    const qint64 written = backup.writeExcelBackup(folder, formId, plan.formName, theYear, yearDir);
    step(QStringLiteral("backup"));

    // From here until main.db confirms it, the run can be undone: every
    // user-data file keeps a copy of the values it changes, and an open of
    // the year that finds the run unconfirmed puts them back.
    const userdataundo::Run run{
        runSubject(formId), QUuid::createUuid().toString(QUuid::WithoutBraces),
        QStringLiteral("Импорт формы %1 (%2 → %3) был прерван и отменён: значения формы восстановлены, структура "
                       "прежняя. Excel-бэкап прерванной попытки: %4 (файлов: %5)")
            .arg(plan.formName, currentHash, plan.toHash, QDir::toNativeSeparators(folder))
            .arg(written)};
    std::optional<userdataundo::RunLock> runLock;
    if (!yearDir.isEmpty())
        runLock.emplace(yearDir, run.token);
    userdataundo::begin(_main, run);
    step(QStringLiteral("marker"));

    QList<std::shared_ptr<LocalDatabase>> databases;
    const auto closeAll = [&] {
        for (const auto &db : databases) {
            try {
                db->close();
            } catch (...) {
            }
        }
        databases.clear();
    };
    FormImportOutcome outcome;
    try {
        for (const QString &path : FormUserDataAxisShift::listUserDataDbPaths(yearDir))
            databases.append(openUserFormDataDatabase(path, false));
        // A failing statement in any file rolls every file back; whatever
        // stops the run once files have committed (a failed commit, a kill
        // before main.db's) is undone from the copies.
        const FormUserDataAxisShift shift;
        inNestedTransactions(databases, 0, [&](LocalDatabase &tx, qsizetype i) {
            FormUserDataAxisShift::ensureTableYearIndexes(tx);
            userdataundo::saveRows(tx, run.token, changedTables,
                                   migrating ? std::nullopt : std::optional<int>(theYear));
            if (migrating) {
                for (const auto &[tableId, ops] : shifts) {
                    shift.shiftUserData(tx, ops, tableId);
                    AppLogger::instance().info(
                        QStringLiteral("Сдвиг данных tableId=%1 в %2").arg(tableId).arg(databases[i]->path()), kTag);
                }
            } else {
                FormDataWipeBackup::wipeOn(tx, tableIdsBefore, theYear);
            }
        });
        if (!migrating) {
            QStringList ids;
            for (qint64 id : tableIdsBefore)
                ids.append(QString::number(id));
            for (const auto &db : databases)
                AppLogger::instance().info(QStringLiteral("Затёрты данные форм в %1 (tables=[%2])")
                                               .arg(db->path(), ids.join(QStringLiteral(", "))),
                                           kTag);
        }
        step(QStringLiteral("userData"));
        outcome = _main.transaction([&](LocalDatabase &mainTx) {
            const FormImportOutcome importedForm = LocalReportFormsRepository::importFormOn(mainTx, plan.frs);
            FormStructureHashService(mainTx).saveFormHash(formId, plan.toHash);
            mainTx.rawDelete(QStringLiteral("DELETE FROM _schema_meta WHERE key = ?"), {legacyMarkerKey(formId)});
            userdataundo::confirm(mainTx, run.subject);
            return importedForm;
        });
        step(QStringLiteral("main"));
    } catch (...) {
        closeAll();
        // The values go back to what they were and the marker goes with them:
        // a failed import leaves the year as it found it.
        try {
            userdataundo::undo(_main, yearDir, run);
        } catch (const std::exception &e) {
            AppLogger::instance().error(QStringLiteral("Не удалось вернуть значения формы %1 после сбоя импорта; они будут "
                                                       "возвращены при следующем открытии года")
                                            .arg(plan.formName),
                                        kTag, QString::fromUtf8(e.what()));
        }
        throw;
    }
    // The copies of the finished run are no longer needed.
    for (const auto &db : databases) {
        try {
            userdataundo::discardSaved(*db, run.token);
        } catch (const std::exception &e) {
            AppLogger::instance().warning(QStringLiteral("Не удалось убрать копию значений импорта в %1: %2")
                                              .arg(db->path(), QString::fromUtf8(e.what())),
                                          kTag);
        }
    }
    closeAll();
    if (migrating)
        AppLogger::instance().info(QStringLiteral("Импорт с миграцией %1: %2 → %3, excel=%4")
                                       .arg(plan.formName, currentHash, plan.toHash)
                                       .arg(written),
                                   kTag);
    else
        AppLogger::instance().info(
            QStringLiteral("Импорт с затиранием %1: excel=%2, hash→%3").arg(plan.formName).arg(written).arg(plan.toHash),
            kTag);
    result.formId = outcome.formId;
    result.orphanedTables = outcome.orphanedTables;
    result.excelBackupFiles = written;
    return result;
}

void FormFrsImportService::settleUnfinishedImports(const QString &yearDir, bool dropStaleCopies) const
{
    if (yearDir.isEmpty())
        return;
    userdataundo::recoverUnconfirmed(_main, yearDir);
    // Planning (a year pack plans every form) opens no file unless a run
    // must be undone; the copies of finished runs wait for an apply.
    if (!dropStaleCopies)
        return;
    // Copies a finished run could not drop (the process ended first).
    QStringList keep;
    for (const SqlRow &r : _main.rawQuery(QStringLiteral("SELECT value FROM _schema_meta WHERE key LIKE 'user_data_undo:%'")))
        keep.append(r.toString("value").section(u'\t', 0, 0));
    // The lock file of a run that finished but was cut short before it
    // could remove it; a lock still held is a run going on.
    for (const QString &name : QDir(yearDir).entryList({QStringLiteral(".user_data_undo_*.lock")}, QDir::Files | QDir::Hidden)) {
        const QString token = name.mid(16).chopped(5);
        if (keep.contains(token))
            continue;
        try {
            userdataundo::RunLock stale(yearDir, token); // removes the file when it goes
        } catch (const AppError &) {
        }
    }
    for (const QString &path : FormUserDataAxisShift::listUserDataDbPaths(yearDir)) {
        auto db = openUserFormDataDatabase(path, false);
        try {
            userdataundo::discardSavedExcept(*db, keep);
        } catch (const std::exception &e) {
            AppLogger::instance().warning(QStringLiteral("Не удалось убрать копию значений импорта в %1: %2")
                                              .arg(path, QString::fromUtf8(e.what())),
                                          kTag);
        }
        db->close();
    }
}
