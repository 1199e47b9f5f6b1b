#pragma once

#include "shared/domain/whole_number_cells.h"

#include <QString>

// What the user is told after a transfer file was loaded: «загружена» only
// for what was written, «не изменена» with the reason for what was left as
// it was, and the refused fractions named cell by cell.

// Why a table was left as it was: «в таблице только целые числа, а в файле
// дробные значения (1): строка 1, графа 3: 18.5», or «в файле нет её данных
// за 2025 год».
QString transferTableUnchangedReason(const TransferFileImportReport &report, int year);

// «Таблица <label> загружена из <file name>» or «Таблица <label> не
// изменена: <reason>».
QString transferTableLoadNotice(const TransferFileImportReport &report, const QString &label, const QString &fileName,
                                int year);

// «Таблица <label> не изменена: в таблице только целые числа, а на листе
// дробные значения (1): …», for a workbook's sheet refused before anything
// was written.
QString excelSheetRefusedNotice(const QString &label, const QStringList &refusedCells);

// «Форма <form name> загружена из <file name>» and the tables left as they
// were, or «Форма <form name> не изменена: <reason>».
QString transferFormLoadNotice(const TransferFileImportReport &report, const QString &formName,
                               const QString &fileName, int year);

// «Данные по <node title> загружены из файла» and the tables left as they
// were, or «Данные по <node title> не изменены: <reason>».
QString transferHospitalLoadNotice(const TransferFileImportReport &report, const QString &nodeTitle, int year);

// One file of a group load that was not loaded whole: «<unit>: <reason>»;
// empty for a file loaded whole. tableLoad: the file was loaded into one
// table (its reason says so) rather than as an organisation's file.
QString transferGroupFileRemark(const TransferFileImportReport &report, const QString &unit, bool tableLoad, int year);
