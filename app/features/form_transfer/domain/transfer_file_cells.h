#pragma once

#include "shared/data/cell_value_map.h"
#include "shared/data/form_data_catalog_records.h"
#include "shared/data/form_data_file_codec.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/domain/whole_number_cells.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// Which lines of a transfer file a store takes and where they go: the same
// for the local and the remote store, which differ only in how they look a
// table up and how they write. Only lines of the year, with a figure that
// is not zero and inside the table's data area, are taken; a whole-number
// table that a line brings a fraction to takes none of the file's figures
// (it is left as it was) and its fractions are named in the refused cells.

// Finds a table by the form field and table name of a file line, once per
// pair: a file names the same table on thousands of lines.
class TransferFileTableResolver {
public:
    using Lookup = std::function<std::optional<qint64>(const QString &form, const QString &table)>;
    explicit TransferFileTableResolver(Lookup lookup) : _lookup(std::move(lookup)) {}
    std::optional<qint64> operator()(const QString &form, const QString &table);

private:
    Lookup _lookup;
    QHash<QString, std::optional<qint64>> _cache;
};

using TransferFileLayoutLookup = std::function<std::optional<FormTableLayoutForEntry>(qint64 tableId)>;

// The id of the form's table named table (the form field holds form ids).
std::optional<qint64> transferFileTableAmong(const QList<FormDataTableSummary> &formTables, const QString &table);

// The cells of one table; none when the table refuses one of them.
CellValueMap transferFileCellsForTable(const QList<FormDataFileCellLine> &lines,
                                       const std::optional<FormTableLayoutForEntry> &layout, qint64 tableId, int year,
                                       TransferFileTableResolver &resolve, QStringList *refused = nullptr);

struct TransferFileFormCells {
    // Every table of the form to write, with the cells the file gives it
    // (maybe none); a refused table is not among them.
    QHash<qint64, CellValueMap> values;
    // Lines of the form outside the data area of their table.
    int skipped = 0;
    QStringList refused;
    // The tables to leave as they are.
    QSet<qint64> refusedTables;
    bool any() const;
};

// The cells of the form's tables (tableIds), for lines of that form only.
TransferFileFormCells transferFileCellsForForm(const QList<FormDataFileCellLine> &lines, qint64 formId,
                                               const QString &formName, const QList<qint64> &tableIds,
                                               const TransferFileLayoutLookup &layoutOf, bool formFieldIsId, int year,
                                               TransferFileTableResolver &resolve);

struct TransferFileHospitalCells {
    // Tables to write, in the order the file first names them.
    QList<qint64> order;
    QHash<qint64, CellValueMap> values;
    QStringList refused;
    // The tables to leave as they are: the organisation's clear spares them.
    QSet<qint64> refusedTables;
};

// The cells of an organisation's file, for the chosen forms (none chosen:
// every form).
TransferFileHospitalCells transferFileCellsForHospital(const QList<FormDataFileCellLine> &lines,
                                                       const QMap<qint64, QString> &formNames,
                                                       const QSet<QString> &chosenFormNamesUpper, bool formFieldIsId,
                                                       int year, const TransferFileLayoutLookup &layoutOf,
                                                       TransferFileTableResolver &resolve);
