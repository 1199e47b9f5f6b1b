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

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

namespace {

const QString kTag = QStringLiteral("FormDataMigration");

// The transition an import has started, kept in _schema_meta from before
// the first value changes until the structure is written. `token` names the
// run: each user-data database notes it in the transaction that changes its
// values, so a run cut short (the process killed) is finished by the next
// import of the same file without changing any value twice.
struct MigrationMarker {
    QString fromHash;
    QString toHash;
    QString token;
};

QString markerKey(qint64 formId)
{
    return QStringLiteral("form_import_migration:%1").arg(formId);
}

std::optional<MigrationMarker> readMarker(LocalDatabase &db, qint64 formId)
{
    const SqlRows rows = db.rawQuery(QStringLiteral("SELECT value FROM _schema_meta WHERE key = ?"), {markerKey(formId)});
    if (rows.isEmpty())
        return std::nullopt;
    const QStringList head = rows.first().toString("value").split(u'\n').value(0).split(u'\t');
    return MigrationMarker{head.value(0), head.value(1), head.value(2)};
}

void writeMarker(LocalDatabase &db, qint64 formId, const MigrationMarker &m)
{
    db.rawInsert(QStringLiteral("INSERT OR REPLACE INTO _schema_meta (key, value) VALUES (?, ?)"),
                 {markerKey(formId), m.fromHash + u'\t' + m.toHash + u'\t' + m.token});
}

void clearMarker(LocalDatabase &db, qint64 formId)
{
    db.rawDelete(QStringLiteral("DELETE FROM _schema_meta WHERE key = ?"), {markerKey(formId)});
}

const QString kCreateDoneTable =
    QStringLiteral("CREATE TABLE IF NOT EXISTS form_import_done (token TEXT NOT NULL PRIMARY KEY)");

bool alreadyDone(LocalDatabase &db, const QString &token)
{
    if (db.rawQuery(QStringLiteral("SELECT 1 AS x FROM sqlite_master WHERE type = 'table' AND name = 'form_import_done'"))
            .isEmpty())
        return false;
    return !db.rawQuery(QStringLiteral("SELECT 1 AS x FROM form_import_done WHERE token = ?"), {token}).isEmpty();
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
    // Planning writes nothing: a missing stored hash is computed, and stored
    // only by the import that is then applied.
    plan.currentHash = hashes.readOrComputeFormHash(*plan.formId, false);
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
    if (plan.mode == FormFrsImportMode::createNew || plan.mode == FormFrsImportMode::structureOnly) {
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
    const auto marker = readMarker(_main, formId);
    const QString currentHash = plan.currentHash.value_or(QString());
    const bool resuming = marker && marker->fromHash == currentHash && marker->toHash == plan.toHash
        && !marker->token.isEmpty();
    if (migrating && marker && !resuming)
        throw AppError(QStringLiteral("Миграция данных формы %1 (%2 → %3) не завершена; повторите импорт того же "
                                             "файла или импортируйте с затиранием данных")
                                  .arg(plan.formName, marker->fromHash, marker->toHash), AppError::Kind::InvalidArgument);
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
    QString folder;
    if (!resuming) {
        folder = backupDir.isEmpty() ? defaultExcelBackupDir(plan.formName, yearDir, formId) : backupDir;
        if (!yearDir.isEmpty())
            checkBackupDirInsideYear(folder, yearDir);
    }

    qint64 written = 0;
    if (!resuming)
        written = backup.writeExcelBackup(folder, formId, plan.formName, theYear, yearDir);

    const MigrationMarker m = resuming ? *marker
                                       : MigrationMarker{currentHash, plan.toHash,
                                                         QUuid::createUuid().toString(QUuid::WithoutBraces)};
    const bool markerWritten = !resuming;
    if (markerWritten)
        writeMarker(_main, formId, m);

    QList<std::shared_ptr<LocalDatabase>> databases;
    const auto closeAll = [&] {
        for (const auto &db : databases)
            db->close();
    };
    FormImportOutcome outcome;
    try {
        for (const QString &path : FormUserDataAxisShift::listUserDataDbPaths(yearDir))
            databases.append(openUserFormDataDatabase(path, false));
        // The main database last to commit: killed between the commits, the
        // values have changed and say so, the structure is still the old one
        // with the marker, and the next import of the file finishes the run.
        outcome = _main.transaction([&](LocalDatabase &mainTx) {
            const FormImportOutcome written = LocalReportFormsRepository::importFormOn(mainTx, plan.frs);
            FormStructureHashService(mainTx).saveFormHash(formId, plan.toHash);
            clearMarker(mainTx, formId);
            const FormUserDataAxisShift shift;
            inNestedTransactions(databases, 0, [&](LocalDatabase &tx, qsizetype i) {
                if (alreadyDone(tx, m.token))
                    return;
                FormUserDataAxisShift::ensureTableYearIndexes(tx);
                if (migrating) {
                    for (const auto &[tableId, ops] : shifts) {
                        shift.shiftUserData(tx, ops, tableId);
                        AppLogger::instance().info(
                            QStringLiteral("Сдвиг данных tableId=%1 в %2").arg(tableId).arg(databases[i]->path()), kTag);
                    }
                } else {
                    FormDataWipeBackup::wipeOn(tx, tableIdsBefore, theYear);
                    QStringList ids;
                    for (qint64 id : tableIdsBefore)
                        ids.append(QString::number(id));
                    AppLogger::instance().info(QStringLiteral("Затёрты данные форм в %1 (tables=[%2])")
                                                   .arg(databases[i]->path(), ids.join(QStringLiteral(", "))),
                                               kTag);
                }
                tx.execute(kCreateDoneTable);
                tx.rawInsert(QStringLiteral("INSERT INTO form_import_done (token) VALUES (?)"), {m.token});
            });
            return written;
        });
    } catch (...) {
        // Nothing of this run changed a value: the marker goes with it, so a
        // refused or failed import leaves the year as it found it.
        if (markerWritten) {
            try {
                bool anyDone = false;
                for (const auto &db : databases)
                    anyDone = anyDone || alreadyDone(*db, m.token);
                if (!anyDone)
                    clearMarker(_main, formId);
            } catch (...) {
            }
        }
        closeAll();
        throw;
    }
    // The notes of the finished run are no longer needed.
    for (const auto &db : databases) {
        try {
            db->transaction([&](LocalDatabase &tx) {
                if (!alreadyDone(tx, m.token))
                    return;
                tx.rawDelete(QStringLiteral("DELETE FROM form_import_done WHERE token = ?"), {m.token});
                if (tx.rawQuery(QStringLiteral("SELECT 1 AS x FROM form_import_done LIMIT 1")).isEmpty())
                    tx.execute(QStringLiteral("DROP TABLE form_import_done"));
            });
        } catch (const std::exception &e) {
            AppLogger::instance().warning(QStringLiteral("Не удалось убрать отметку импорта в %1: %2")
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
