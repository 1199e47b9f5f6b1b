#pragma once

#include <QString>
#include <functional>

class LocalDatabase;

// Writes the workbook backup of a form's stored values before a structure
// import wipes them (see FormDataWipeBackup::writeExcelBackup) and returns
// the number of files written. The workbooks are the Excel export's, which
// sits above the catalogue of forms, so the program's roots install the
// writer; without one a backup is refused before anything is wiped.
using FormWipeExcelBackupWriter = std::function<int(LocalDatabase &main, const QString &backupDir, qint64 formId,
                                                    const QString &formName, int year, const QString &yearDir)>;

void installFormWipeExcelBackupWriter(FormWipeExcelBackupWriter writer);
const FormWipeExcelBackupWriter &formWipeExcelBackupWriter();
