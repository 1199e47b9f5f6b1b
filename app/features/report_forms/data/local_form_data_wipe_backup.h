#pragma once

#include <QList>
#include <QString>

class LocalDatabase;

// The user-data side of a structure import that cannot keep a form's stored
// values as they are: whether there are any, a workbook backup of them,
// and their deletion from every user-data database of the year.
class FormDataWipeBackup {
public:
    explicit FormDataWipeBackup(LocalDatabase &main) : _main(main) {}

    QList<qint64> tableIdsForForm(qint64 formId) const;
    // Values of the year in "data" or summary_data of any user-data database.
    bool hasAnyUserData(qint64 formId, int year, const QString &yearDir) const;
    // One workbook per organisation with values in "data" and one per
    // summary report with values in summary_data, in a subfolder per
    // user-data database, each file named with the organisation's or summary
    // report's id, so no workbook takes another's place. Existing files are
    // never replaced. Returns the number of files written.
    int writeExcelBackup(const QString &backupDir, qint64 formId, const QString &formName, int year,
                         const QString &yearDir) const;
    void wipeFormData(const QList<qint64> &tableIds, int year, const QString &yearDir) const;
    // The deletion of one user-data database, on a transaction the caller holds.
    static void wipeOn(LocalDatabase &tx, const QList<qint64> &tableIds, int year);

private:
    LocalDatabase &_main;
};
