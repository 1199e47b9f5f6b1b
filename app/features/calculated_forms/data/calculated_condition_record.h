#pragma once

#include "core/database/sql_row.h"

#include <QList>
#include <QString>

// How a calculated cell aggregates the selected organisations.
enum class CalculatedAggregationType { sum, cnt };

// "cnt" gives cnt; every other text sum.
CalculatedAggregationType calculatedAggregationTypeFromDb(const QString &text);
QString calculatedAggregationTypeDbValue(CalculatedAggregationType type);

// One calculation condition of a calculated table (a row of
// calculation_conditions): a cell (both indices >= 0), a whole data row
// (column -1) or a whole data column (row -1); 0-based data indices.
struct CalculatedConditionRecord {
    qint64 tableId = 0;
    qint64 rowIndex = 0;
    qint64 columnIndex = 0;
    CalculatedAggregationType calcType = CalculatedAggregationType::sum;
    QString formula;
    QString conditionText;
    qint64 koeff = 1;
    bool country = false;
    // "*", a JSON list of ids or the legacy comma list, as stored.
    QString types = QStringLiteral("*");
    bool average = false;

    // table_id, row_index, column_index and calc_type must be present; an
    // absent one or a non-integer koeff, country or average fails the read.
    static CalculatedConditionRecord fromRow(const SqlRow &row);

    bool typesAll() const;
    // Empty for "*"; a JSON list of numbers, else the comma pieces that read
    // as integers, in order.
    QList<qint64> parseTypeIds() const;
    // Sorted ascending, JSON without blanks: «[3,5,7]».
    static QString encodeTypeIds(QList<qint64> ids);

    bool operator==(const CalculatedConditionRecord &) const = default;

private:
    QString normalizedTypesSpec() const;
};
