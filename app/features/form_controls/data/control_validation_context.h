#pragma once

#include <QHash>
#include <QString>

// The layout figures of one table the syntax check needs: side-title
// columns, header rows, and the grid's column and row counts (both with the
// title cells included).
struct ControlTableLayout {
    qint64 fixedCols = 0;
    qint64 fixedRows = 0;
    qint64 columnCount = 0;
    qint64 rowCount = 0;

    bool operator==(const ControlTableLayout &) const = default;
};

// The catalogue snapshot a control is checked against: form ids by
// upper-cased form name and table layouts by tableKey.
struct ControlValidationContext {
    QHash<QString, qint64> formIdByUpperName;
    QHash<QString, ControlTableLayout> tableLayoutByFormIdAndTableName;

    // Decimal form id, U+0001, then the table name exactly as given (writers
    // and readers pass it upper-cased).
    static QString tableKey(qint64 formId, const QString &tableName)
    {
        return QString::number(formId) + QChar(0x0001) + tableName;
    }

    bool operator==(const ControlValidationContext &) const = default;
};
