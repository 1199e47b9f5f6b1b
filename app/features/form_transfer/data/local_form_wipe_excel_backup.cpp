/*
 * Writes a form's stored values to .xlsx files, going through the user-data databases of a year
 * one by one. For each database it finds the organisations and summary reports that have values in
 * the form's tables, gives them titles from the main database, has the export service build the
 * workbooks and saves them under a folder named after the database file. The table ids are read
 * once from the main database and used to filter both queries. A failed folder or file ends the
 * run with an exception, and the install function registers the writer for the structure import.
 */
#include "features/form_transfer/data/local_form_wipe_excel_backup.h"

#include "core/database/local_database.h"
#include "core/database/user_form_data_database.h"
#include "core/utils/app_error.h"
#include "features/form_transfer/data/form_excel_export_service.h"
#include "features/form_transfer/data/local_form_excel_export_source.h"
#include "features/report_forms/data/form_wipe_excel_backup.h"
#include "features/report_forms/data/local_form_data_wipe_backup.h"
#include "features/report_forms/data/local_form_user_data_axis_shift.h"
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

// Looks up the titles of the given ids in one query. The table name is pasted into the SQL text,
// so it must be a fixed name from the code, while the ids are bound. Ids without a record are
// simply absent from the result.
QMap<qint64, QString> titlesById(LocalDatabase &main, const QString &table, const QList<qint64> &ids)
{
    QMap<qint64, QString> out;
    // Without ids the query would have an empty IN list, so it is not run.
    if (ids.isEmpty())
        return out;
    QVariantList args;
    for (qint64 id : ids)
        args.append(id);
    for (const SqlRow &r : main.rawQuery(
             QStringLiteral("SELECT id, title FROM %1 WHERE id IN (%2)").arg(table, sqlInPlaceholders(int(ids.size()))), args))
        out.insert(r.toInt("id"), r.toString("title").trimmed());
    return out;
}

// Pairs each id with its title, or with the numbered fallback when the title is missing or blank:
// id 12 without a title becomes "ЛПУ 12". No id is dropped, since a unit left out here would get
// no workbook. The stable sort keeps equal titles in the order of ids.
QList<FormExcelIncomingUnit> sortedUnits(const QList<qint64> &ids, const QMap<qint64, QString> &titles,
                                         const QString &fallback)
{
    QList<FormExcelIncomingUnit> units;
    for (qint64 id : ids) {
        const QString t = titles.value(id);
        units.append({id, t.isEmpty() ? fallback.arg(id) : t});
    }
    std::stable_sort(units.begin(), units.end(),
                     [](const FormExcelIncomingUnit &a, const FormExcelIncomingUnit &b) { return a.title < b.title; });
    return units;
}

// A name not yet taken in the folder: "<stem>.xlsx", else "<stem>_2.xlsx" …
QString freshPath(const QDir &folder, const QString &stem)
{
    QString path = folder.filePath(stem + QStringLiteral(".xlsx"));
    // Counts up until a name is free: with "a.xlsx" and "a_2.xlsx" present the result is
    // "a_3.xlsx".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1_%2.xlsx").arg(stem).arg(n));
    return path;
}

} // namespace

int writeLocalFormWipeExcelBackup(LocalDatabase &main, const QString &backupDir, qint64 formId, const QString &formName,
                                  int year, const QString &yearDir)
{
    const QList<qint64> ids = FormDataWipeBackup(main).tableIdsForForm(formId);
    // A form without tables has nothing to save, and no folder is made for it.
    if (ids.isEmpty())
        return 0;
    const QString in = sqlInPlaceholders(int(ids.size()));
    int count = 0;
    // Saves one batch of workbooks. The batch is an argument, so it is fully built before the
    // folder is created, and an export that throws leaves no file of that batch. Files committed
    // before a later failure stay on disk.
    auto writeAll = [&](const QDir &folder, const QList<FormExcelUnitWorkbook> &books, const QString &suffix) {
        if (!QDir().mkpath(folder.path()))
            throw AppError::io(QStringLiteral("Не удалось создать папку %1").arg(folder.path()));
        for (const FormExcelUnitWorkbook &book : books) {
            // The unit id keeps units with equal titles apart. Stem "F" and id 12 give "F_12", or
            // "F_svod_r3_12" with the suffix "svod_r3_".
            const QString stem = QStringLiteral("%1_%2%3").arg(book.fileStem, suffix).arg(book.unitId);
            QSaveFile file(freshPath(folder, stem));
            // QSaveFile puts the file under its final name only on commit, so a failed or short
            // write leaves no half-written workbook there. The commit must come before the count
            // goes up.
            if (!file.open(QIODevice::WriteOnly) || file.write(book.bytes) != book.bytes.size() || !file.commit())
                throw AppError::io(QStringLiteral("Не удалось записать файл %1: %2").arg(file.fileName(), file.errorString()));
            ++count;
        }
    };
    for (const QString &path : FormUserDataAxisShift::listUserDataDbPaths(yearDir)) {
        withUserFormDataDatabase(path, [&](LocalDatabase &db) {
            // Only reads: the backup runs before the import is sure to go on,
            // and a refused import leaves the file as it was.
            const QDir folder(QDir(backupDir).filePath(QFileInfo(path).completeBaseName()));
            QList<qint64> hospitals;
            // The year is bound before the ids because its placeholder comes first in the query;
            // the summary query below relies on the same order.
            for (const SqlRow &r : db.rawQuery(
                     QStringLiteral("SELECT DISTINCT hospital_id FROM \"data\" WHERE year = ? AND table_id IN (%1)").arg(in),
                     yearAndIds(year, ids)))
                hospitals.append(r.toInt("hospital_id"));
            QList<QPair<qint64, qint64>> summaries; // (summary report, report id)
            for (const SqlRow &r : db.rawQuery(QStringLiteral("SELECT DISTINCT summary_report_id, report_id FROM summary_data "
                                                              "WHERE year = ? AND table_id IN (%1) "
                                                              "ORDER BY report_id, summary_report_id")
                                                   .arg(in),
                                               yearAndIds(year, ids)))
                summaries.append({r.toInt("summary_report_id"), r.toInt("report_id")});
            // This leaves only the callback for the current database; the loop goes on with the
            // next one, and no folder is created for this one.
            if (hospitals.isEmpty() && summaries.isEmpty())
                return;
            LocalFormExcelExportSource source(main, db);
            FormExcelExportService service(source);
            if (!hospitals.isEmpty()) {
                const auto units = sortedUnits(hospitals, titlesById(main, QStringLiteral("administration"), hospitals),
                                               QStringLiteral("ЛПУ %1"));
                writeAll(folder, service.exportEntireFormIncomingUnits(formId, formName, units, year), QString());
            }
            // The export takes one report id per call, so the summaries are grouped by report
            // first. A summary with values for two reports lands in both groups and gets a
            // workbook from each.
            QMap<qint64, QList<qint64>> byReport;
            for (const auto &[summary, report] : summaries)
                byReport[report].append(summary);
            for (auto it = byReport.begin(); it != byReport.end(); ++it) {
                const auto units = sortedUnits(it.value(), titlesById(main, QStringLiteral("summary_reports"), it.value()),
                                               QStringLiteral("Свод %1"));
                // The report id goes into the name so that one summary's workbooks for different
                // reports can be told apart: summary 7 gives "svod_7" for report 0 and "svod_r3_7"
                // for report 3.
                const QString suffix = it.key() == 0 ? QStringLiteral("svod_") : QStringLiteral("svod_r%1_").arg(it.key());
                writeAll(QDir(folder.filePath(QStringLiteral("summary"))),
                         service.exportEntireFormSummaryUnits(formId, formName, units, it.key(), year), suffix);
            }
        });
    }
    if (count > 0)
        AppLogger::instance().info(
            QStringLiteral("Excel-бэкап формы %1: %2 файлов → %3").arg(formName).arg(count).arg(backupDir), kTag);
    return count;
}

void installLocalFormWipeExcelBackup()
{
    installFormWipeExcelBackupWriter(&writeLocalFormWipeExcelBackup);
}
