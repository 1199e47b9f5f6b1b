#include "features/report_forms/data/local_form_data_wipe_backup.h"

#include "core/database/local_database.h"
#include "core/database/user_form_data_database.h"
#include "core/utils/app_error.h"
#include "features/report_forms/data/form_wipe_excel_backup.h"
#include "features/report_forms/data/local_form_user_data_axis_shift.h"
#include "shared/services/export/export_text_cleaners.h"
#include "shared/services/formula/form_table_name_lookup.h"
#include "shared/services/logging/app_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <algorithm>

namespace {

const QString kTag = QStringLiteral("FormDataMigration");

} // namespace

QList<qint64> FormDataWipeBackup::tableIdsForForm(qint64 formId) const
{
    QList<qint64> ids;
    for (const SqlRow &r : _main.rawQuery(QStringLiteral("SELECT id FROM form_tables WHERE form_id = ?"), {formId}))
        ids.append(r.toInt("id"));
    return ids;
}

bool FormDataWipeBackup::hasAnyUserData(qint64 formId, int year, const QString &yearDir) const
{
    const QList<qint64> ids = tableIdsForForm(formId);
    if (ids.isEmpty())
        return false;
    const QString in = sqlInPlaceholders(int(ids.size()));
    for (const QString &path : FormUserDataAxisShift::listUserDataDbPaths(yearDir)) {
        const bool found = withUserFormDataDatabase(path, [&](LocalDatabase &db) {
            for (const QString &t : {QStringLiteral("\"data\""), QStringLiteral("summary_data")})
                if (!db.rawQuery(QStringLiteral("SELECT 1 AS x FROM %1 WHERE year = ? AND table_id IN (%2) LIMIT 1").arg(t, in),
                                 yearAndIds(year, ids))
                         .isEmpty())
                    return true;
            return false;
        });
        if (found)
            return true;
    }
    return false;
}

int FormDataWipeBackup::writeExcelBackup(const QString &backupDir, qint64 formId, const QString &formName, int year,
                                         const QString &yearDir) const
{
    const FormWipeExcelBackupWriter &writer = formWipeExcelBackupWriter();
    if (!writer)
        throw AppError::state(QStringLiteral("Резервная копия данных формы %1 в Excel недоступна").arg(formName));
    return writer(_main, backupDir, formId, formName, year, yearDir);
}

void FormDataWipeBackup::wipeOn(LocalDatabase &tx, const QList<qint64> &tableIds, int year)
{
    if (tableIds.isEmpty())
        return;
    const QString in = sqlInPlaceholders(int(tableIds.size()));
    tx.rawDelete(QStringLiteral("DELETE FROM \"data\" WHERE year = ? AND table_id IN (%1)").arg(in),
                 yearAndIds(year, tableIds));
    tx.rawDelete(QStringLiteral("DELETE FROM summary_data WHERE year = ? AND table_id IN (%1)").arg(in),
                 yearAndIds(year, tableIds));
}

void FormDataWipeBackup::wipeFormData(const QList<qint64> &tableIds, int year, const QString &yearDir) const
{
    if (tableIds.isEmpty())
        return;
    const QString in = sqlInPlaceholders(int(tableIds.size()));
    QStringList idTexts;
    for (qint64 id : tableIds)
        idTexts.append(QString::number(id));
    for (const QString &path : FormUserDataAxisShift::listUserDataDbPaths(yearDir)) {
        withUserFormDataDatabase(path, [&](LocalDatabase &db) {
            FormUserDataAxisShift::ensureTableYearIndexes(db);
            db.transaction([&](LocalDatabase &tx) {
                tx.rawDelete(QStringLiteral("DELETE FROM \"data\" WHERE year = ? AND table_id IN (%1)").arg(in),
                             yearAndIds(year, tableIds));
                tx.rawDelete(QStringLiteral("DELETE FROM summary_data WHERE year = ? AND table_id IN (%1)").arg(in),
                             yearAndIds(year, tableIds));
            });
        });
        AppLogger::instance().info(
            QStringLiteral("Затёрты данные форм в %1 (tables=[%2])").arg(path, idTexts.join(QStringLiteral(", "))), kTag);
    }
}
