#include "features/report_forms/data/local_form_frs_import_service.h"

#include "core/database/local_database.h"
#include "core/utils/app_error.h"
#include "features/report_forms/data/local_form_data_wipe_backup.h"
#include "features/report_forms/data/local_form_structure_hash_service.h"
#include "features/report_forms/data/local_form_user_data_axis_shift.h"
#include "features/report_forms/data/report_forms_repository.h"
#include "features/report_forms/domain/frs_file_service.h"
#include "shared/services/export/export_text_cleaners.h"
#include "shared/services/formula/form_table_name_lookup.h"
#include "shared/services/logging/app_logger.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

const QString kTag = QStringLiteral("FormDataMigration");

// The transition a migrate has started and the (table, database file)
// pairs already shifted, kept in _schema_meta until the import completes.
struct MigrationMarker {
    QString fromHash;
    QString toHash;
    QSet<QString> done;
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
    const QStringList lines = rows.first().toString("value").split(u'\n');
    MigrationMarker m;
    const QStringList head = lines.value(0).split(u'\t');
    m.fromHash = head.value(0);
    m.toHash = head.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            m.done.insert(lines[i]);
    return m;
}

void writeMarker(LocalDatabase &db, qint64 formId, const MigrationMarker &m)
{
    QStringList lines{m.fromHash + u'\t' + m.toHash};
    QStringList done(m.done.begin(), m.done.end());
    done.sort();
    lines.append(done);
    db.rawInsert(QStringLiteral("INSERT OR REPLACE INTO _schema_meta (key, value) VALUES (?, ?)"),
                 {markerKey(formId), lines.join(u'\n')});
}

void clearMarker(LocalDatabase &db, qint64 formId)
{
    db.rawDelete(QStringLiteral("DELETE FROM _schema_meta WHERE key = ?"), {markerKey(formId)});
}

QString doneKey(qint64 tableId, const QString &path)
{
    return QStringLiteral("%1\t%2").arg(tableId).arg(QFileInfo(path).fileName());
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
    plan.currentHash = hashes.readOrComputeFormHash(*plan.formId);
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
    const FormStructureHashService hashes(_main);
    FormFrsImportResult result;
    result.mode = plan.mode;
    if (plan.mode == FormFrsImportMode::createNew || plan.mode == FormFrsImportMode::structureOnly) {
        const FormImportOutcome outcome = _repository.importForm(plan.frs);
        hashes.saveFormHash(outcome.formId, plan.toHash);
        result.formId = outcome.formId;
        result.orphanedTables = outcome.orphanedTables;
        return result;
    }
    if (!plan.formId)
        throw AppError(QStringLiteral("План импорта формы %1 не содержит id формы").arg(plan.formName), AppError::Kind::InvalidArgument);
    if (plan.mode == FormFrsImportMode::migrate && !plan.map)
        throw AppError(QStringLiteral("План импорта формы %1 не содержит карты миграции").arg(plan.formName), AppError::Kind::InvalidArgument);
    if (plan.mode == FormFrsImportMode::wipeRequired && !wipeConfirmed)
        throw AppError(QStringLiteral("Импорт формы %1 требует подтверждения затирания данных").arg(plan.formName), AppError::Kind::InvalidArgument);
    const qint64 formId = *plan.formId;
    const int theYear = year.value_or(0);
    const FormDataWipeBackup backup(_main);
    const auto marker = readMarker(_main, formId);
    const QString currentHash = plan.currentHash.value_or(QString());
    const bool resuming = plan.mode == FormFrsImportMode::migrate && marker && marker->fromHash == currentHash
        && marker->toHash == plan.toHash;
    if (plan.mode == FormFrsImportMode::migrate && marker && !resuming)
        throw AppError(QStringLiteral("Миграция данных формы %1 (%2 → %3) не завершена; повторите импорт того же "
                                             "файла или импортируйте с затиранием данных")
                                  .arg(plan.formName, marker->fromHash, marker->toHash), AppError::Kind::InvalidArgument);
    const QList<qint64> tableIdsBefore = backup.tableIdsForForm(formId);

    qint64 written = 0;
    if (!resuming) {
        const QString folder = backupDir.isEmpty() ? defaultExcelBackupDir(plan.formName, yearDir, formId) : backupDir;
        if (!yearDir.isEmpty())
            checkBackupDirInsideYear(folder, yearDir);
        written = backup.writeExcelBackup(folder, formId, plan.formName, theYear, yearDir);
    }

    if (plan.mode == FormFrsImportMode::migrate) {
        MigrationMarker m = resuming ? *marker : MigrationMarker{currentHash, plan.toHash, {}};
        writeMarker(_main, formId, m);
        QList<QPair<QString, qint64>> tables;
        for (const SqlRow &r : _main.rawQuery(QStringLiteral("SELECT id, table_name FROM form_tables WHERE form_id = ?"),
                                              {formId}))
            tables.append({r.toString("table_name"), r.toInt("id")});
        const FormUserDataAxisShift shift;
        for (const auto &[mapTable, ops] : plan.map->tables) {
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
            shift.applyOpsToYearDir(
                ops, *tableId, yearDir, [&](const QString &path) { return m.done.contains(doneKey(*tableId, path)); },
                [&](const QString &path) {
                    m.done.insert(doneKey(*tableId, path));
                    writeMarker(_main, formId, m);
                });
        }
    } else {
        backup.wipeFormData(tableIdsBefore, theYear, yearDir);
    }

    const FormImportOutcome outcome = _repository.importForm(plan.frs);
    _main.transaction([&](LocalDatabase &tx) {
        FormStructureHashService(tx).saveFormHash(formId, plan.toHash);
        clearMarker(tx, formId);
    });
    if (plan.mode == FormFrsImportMode::migrate)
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
