/*
 * Defines the value that describes one change to the cell store. The static factories build it
 * through four private helpers, each filling the one optional field that suits its kind, so a
 * receiver reads the type and then the matching field. Events compare by value and are declared to
 * Qt's meta-type system so that they can travel through queued signals.
 */
#pragma once

#include "worksheet/core/models/cell_range.h"

#include <QMetaType>
#include <optional>

namespace worksheet {

// toString() uses these values as indexes into its table of names; a kind added or moved here
// needs the same change there.
enum class DataChangeType { cellValue, cellStyle, cellFormat, range, rowInserted, rowDeleted, columnInserted, columnDeleted, merge, unmerge, reset };

// One change notice of the cell store; each kind carries only its payload.
struct DataChangeEvent {
    // The default kind makes a plain DataChangeEvent{} a complete reset notice, which resetAll()
    // relies on.
    DataChangeType type = DataChangeType::reset;
    std::optional<CellCoordinate> cell;
    std::optional<CellRange> range;
    std::optional<int> row;
    std::optional<int> column;

    static DataChangeEvent cellValue(CellCoordinate cell) { return withCell(DataChangeType::cellValue, cell); }
    static DataChangeEvent cellStyle(CellCoordinate cell) { return withCell(DataChangeType::cellStyle, cell); }
    static DataChangeEvent cellFormat(CellCoordinate cell) { return withCell(DataChangeType::cellFormat, cell); }
    static DataChangeEvent rangeChanged(const CellRange &range) { return withRange(DataChangeType::range, range); }
    static DataChangeEvent merged(const CellRange &range) { return withRange(DataChangeType::merge, range); }
    static DataChangeEvent unmerged(const CellRange &range) { return withRange(DataChangeType::unmerge, range); }
    static DataChangeEvent rowInserted(int row) { return withRow(DataChangeType::rowInserted, row); }
    static DataChangeEvent rowDeleted(int row) { return withRow(DataChangeType::rowDeleted, row); }
    static DataChangeEvent columnInserted(int column) { return withColumn(DataChangeType::columnInserted, column); }
    static DataChangeEvent columnDeleted(int column) { return withColumn(DataChangeType::columnDeleted, column); }
    static DataChangeEvent resetAll() { return DataChangeEvent{}; }

    // Compares the type and all four optionals, so an empty field equals only another empty one.
    bool operator==(const DataChangeEvent &other) const = default;
    // "DataChangeEvent.range(CellRange(A1:B2))".
    QString toString() const;

private:
    // The helpers do not check that the kind suits the payload; the factories above pair them.
    static DataChangeEvent withCell(DataChangeType type, CellCoordinate cell)
    {
        DataChangeEvent e;
        e.type = type;
        e.cell = cell;
        return e;
    }
    static DataChangeEvent withRange(DataChangeType type, const CellRange &range)
    {
        DataChangeEvent e;
        e.type = type;
        e.range = range;
        return e;
    }
    static DataChangeEvent withRow(DataChangeType type, int row)
    {
        DataChangeEvent e;
        e.type = type;
        e.row = row;
        return e;
    }
    static DataChangeEvent withColumn(DataChangeType type, int column)
    {
        DataChangeEvent e;
        e.type = type;
        e.column = column;
        return e;
    }
};

} // namespace worksheet

// Stands outside the namespace, as the macro specialises a Qt template and needs the full type
// name.
Q_DECLARE_METATYPE(worksheet::DataChangeEvent)
