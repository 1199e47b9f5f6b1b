#pragma once

#include <QMap>
#include <QString>

// One table of the fill-presence catalogue.
struct FillPresenceTableMeta {
    qint64 tableId = 0;
    qint64 formId = 0;
    QString formName;
    QString tableName;
    // (largest column index - fixed columns) x (largest row index - fixed rows)
    qint64 dataCellCapacity = 0;

    bool operator==(const FillPresenceTableMeta &) const = default;
};

// Stored cells per organisation id, then per table id.
using FilledCellCountsByHospital = QMap<qint64, QMap<qint64, qint64>>;
