#pragma once

#include <QSet>
#include <QString>

// Cleaners every export applies before a text becomes a file name, a sheet
// name or the text of an Office Open XML part. Pure and total: a fallback
// stands in for an empty result.

// A file stem the common file systems (Windows included) accept.
QString sanitizeExportFileStem(const QString &text, const QString &fallback, int maxLength = 80);

// A valid Excel sheet name (at most 31 code units, no : \ / ? * [ ]).
QString sanitizeExcelWorksheetName(const QString &text);

// A valid sheet name not yet in usedNames (lower-cased names of one
// workbook); the chosen name is recorded there in lower case.
QString allocateUniqueExcelWorksheetName(const QString &text, QSet<QString> &usedNames);

// The text without the characters XML 1.0 does not allow (controls other than
// tab, line feed and carriage return, U+FFFE, U+FFFF, unpaired surrogates).
QString sanitizeOfficeOpenXmlText(const QString &text);
