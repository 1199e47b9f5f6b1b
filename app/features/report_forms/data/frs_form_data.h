#pragma once

#include "shared/domain/table_title_cell.h"

#include <QList>
#include <QString>

// The whole structure of one form as the form structure file (".frs") holds
// it; the store exports and imports it and the structure hash reads it.

struct FrsRowData {
    qint64 index = 0; // 1-based grid index
    double size = 0.0; // height of a row, width of a column
    bool isCustom = false;
    QString customType; // the stored word of the custom kind, or ""
    QString comment;

    bool operator==(const FrsRowData &) const = default;
};

using FrsColumnData = FrsRowData;

struct FrsTableData {
    QString name;
    QString title;
    qint64 fixedColumns = 0;
    qint64 fixedRows = 0;
    bool floatType = false;
    qint64 scan = 0;
    QList<FrsRowData> rows;
    QList<FrsColumnData> columns;
    QList<TableTitleCell> titles;

    bool operator==(const FrsTableData &) const = default;
};

struct FrsFormData {
    QString formName;
    QString title;
    bool calculated = false;
    QList<FrsTableData> tables;

    bool operator==(const FrsFormData &) const = default;
};
