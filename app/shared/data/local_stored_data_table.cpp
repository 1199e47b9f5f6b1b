/*
 * Stores a cell map by deleting the table's old rows for that organisation and year, then
 * inserting the remaining cells in one batch.
 */
#include "shared/data/local_stored_data_table.h"

#include "core/database/local_database.h"
#include "shared/data/form_table_cell_coordinates.h"

#include <cmath>

void replaceStoredDataTableOn(LocalDatabase &tx, const CellValueMap &values, qint64 hospitalId, qint64 tableId,
                              int year)
{
    // Runs even for an empty map, which therefore clears the table.
    tx.rawDelete(QStringLiteral("DELETE FROM \"data\" WHERE hospital_id = ? AND year = ? AND table_id = ?"),
                 {hospitalId, year, tableId});
    QList<QVariantList> rows;
    rows.reserve(values.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const auto key = parseCellValueKey(it.key());
        // The size is compared without its sign: -3 is stored, -5e-13 is not.
        if (key && !(std::fabs(it.value()) < 1e-12))
            rows.append({hospitalId, year, tableId, key->first, key->second, it.value()});
    }
    if (!rows.isEmpty())
        tx.executeBatch(QStringLiteral("INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", "
                                       "data) VALUES (?, ?, ?, ?, ?, ?)"),
                        rows);
}
