#pragma once

#include <QString>

class LocalDatabase;

// The workbook backup of a form's stored values before a structure import
// wipes them: one workbook per organisation with values in "data" and one
// per summary report with values in summary_data, in a subfolder per
// user-data database of the year, each file named with the organisation's
// or summary report's id; existing files are never replaced. Returns the
// number of files written.
int writeLocalFormWipeExcelBackup(LocalDatabase &main, const QString &backupDir, qint64 formId, const QString &formName,
                                  int year, const QString &yearDir);

// Installs it as the structure import's backup (the program's roots call it).
void installLocalFormWipeExcelBackup();
