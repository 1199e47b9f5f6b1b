/*
 * Sorts the lines of a transfer file into cell maps keyed by table id, for one table, one form or
 * a whole organisation. A line passes the year, form and zero checks first, then its table is
 * resolved by name, then its address is tested against the table's layout. Once all lines are
 * gathered, whole-number tables that received a fraction are taken out as a whole. That check has
 * to come last, because a fraction on a late line also withdraws the figures of earlier ones. The
 * resolver is passed in by reference, so its cache can serve several calls.
 */
#include "features/form_transfer/domain/transfer_file_cells.h"

#include "shared/data/form_table_cell_coordinates.h"

#include <algorithm>
#include <cmath>

namespace {

// Anything closer to zero than 1e-12 counts as zero: 1e-13 is dropped, -0.5 is kept.
bool isStorable(double value) { return !(std::fabs(value) < 1e-12); }

// Without a layout no address counts as inside, so a table whose layout is not found takes no
// cells.
bool inDataArea(const FormDataFileCellLine &line, const std::optional<FormTableLayoutForEntry> &layout)
{
    return layout && storedCellInDataArea(line.column, line.row, *layout);
}

// The whole-number tables of values that a fraction was brought to: each
// is taken out, all its figures with it, and its cells are named under the
// table's name as the file gives it.
QSet<qint64> takeOutRefusedTables(QHash<qint64, CellValueMap> &values,
                                  const QHash<qint64, std::optional<FormTableLayoutForEntry>> &layouts,
                                  const QHash<qint64, QString> &names, QStringList &refused)
{
    QSet<qint64> out;
    // keys() gives a copy, which lets the loop remove entries from values. Sorting it makes the
    // refused labels come out in id order, since a QHash has no fixed order of its own.
    QList<qint64> ids = values.keys();
    std::sort(ids.begin(), ids.end());
    for (qint64 id : ids) {
        const std::optional<FormTableLayoutForEntry> layout = layouts.value(id);
        if (!layout)
            continue;
        const QStringList cells =
            refusedFractionLabels(layout->floatType, layout->fixedRows, values[id], names.value(id) + QStringLiteral(", "));
        if (cells.isEmpty())
            continue;
        refused += cells;
        // The entry is removed, not emptied: in the form result an empty map still means a table
        // to write, while a refused table must be left as it is.
        values.remove(id);
        out.insert(id);
    }
    return out;
}

} // namespace

std::optional<qint64> TransferFileTableResolver::operator()(const QString &form, const QString &table)
{
    // The separator keeps different pairs from sharing a key: form "1" with table "23" and form
    // "12" with table "3" would both read "123" without it.
    const QString key = form + QChar(0x1F) + table;
    const auto cached = _cache.constFind(key);
    if (cached != _cache.cend())
        return cached.value();
    // A failed lookup is cached too, so an unknown table name costs one lookup however many lines
    // carry it.
    const std::optional<qint64> result = _lookup(form, table);
    _cache.insert(key, result);
    return result;
}

std::optional<qint64> transferFileTableAmong(const QList<FormDataTableSummary> &formTables, const QString &table)
{
    // The name must match exactly, and the first table wins if two share it.
    for (const FormDataTableSummary &t : formTables)
        if (t.tableName == table)
            return t.id;
    return std::nullopt;
}

CellValueMap transferFileCellsForTable(const QList<FormDataFileCellLine> &lines,
                                       const std::optional<FormTableLayoutForEntry> &layout, qint64 tableId, int year,
                                       TransferFileTableResolver &resolve, QStringList *refused)
{
    CellValueMap out;
    for (const FormDataFileCellLine &line : lines) {
        if (line.year != year || !isStorable(line.data))
            continue;
        // An unresolved table is an empty optional, which never equals tableId, so such lines drop
        // out here without a check of their own.
        if (resolve(line.form, line.table) != tableId || !inDataArea(line, layout))
            continue;
        out.insert(cellValueKey(line.column, line.row), line.data);
    }
    if (layout) {
        const QStringList cells = refusedFractionLabels(layout->floatType, layout->fixedRows, out);
        if (!cells.isEmpty()) {
            // Labels are added to what the list already holds, so a caller can collect them over
            // several tables. The empty result alone does not tell a refusal from a file with no
            // cells for this table.
            if (refused)
                *refused += cells;
            return {};
        }
    }
    return out;
}

// Looks for cells, not entries: a form whose tables are all present but empty answers false.
bool TransferFileFormCells::any() const
{
    for (const CellValueMap &m : values)
        if (!m.isEmpty())
            return true;
    return false;
}

TransferFileFormCells transferFileCellsForForm(const QList<FormDataFileCellLine> &lines, qint64 formId,
                                               const QString &formName, const QList<qint64> &tableIds,
                                               const TransferFileLayoutLookup &layoutOf, bool formFieldIsId, int year,
                                               TransferFileTableResolver &resolve)
{
    TransferFileFormCells out;
    QHash<qint64, std::optional<FormTableLayoutForEntry>> layouts;
    QHash<qint64, QString> names;
    for (qint64 id : tableIds) {
        // Every requested table gets an entry up front. Tables the file never mentions thus stay
        // in the result with no cells, and the keys serve below as the test for whether a table
        // was asked for.
        out.values.insert(id, {});
        layouts.insert(id, layoutOf(id));
    }
    for (const FormDataFileCellLine &line : lines) {
        if (line.year != year)
            continue;
        if (formFieldIsId) {
            bool ok = false;
            // toLongLong gives 0 for unreadable text, so ok is checked as well; otherwise such
            // text would match a form id of 0. Spaces around the number do not matter: " 12 "
            // matches form 12.
            if (line.form.trimmed().toLongLong(&ok) != formId || !ok)
                continue;
        } else if (line.form != formName) {
            continue;
        }
        if (!isStorable(line.data))
            continue;
        const auto tableId = resolve(line.form, line.table);
        if (!tableId || !out.values.contains(*tableId))
            continue;
        // As in the table and organisation imports, only the data area is
        // stored: a header or side-title address would show up nowhere and
        // be summed into reports.
        if (!inDataArea(line, layouts.value(*tableId))) {
            // Counts only lines that passed all the earlier checks. A zero outside the data area
            // is not counted; a 5 at the same address is.
            ++out.skipped;
            continue;
        }
        out.values[*tableId].insert(cellValueKey(line.column, line.row), line.data);
        // Recorded only along with a stored cell, which is enough: a table without cells has no
        // fraction to name.
        names.insert(*tableId, line.table);
    }
    out.refusedTables = takeOutRefusedTables(out.values, layouts, names, out.refused);
    return out;
}

TransferFileHospitalCells transferFileCellsForHospital(const QList<FormDataFileCellLine> &lines,
                                                       const QMap<qint64, QString> &formNames,
                                                       const QSet<QString> &chosenFormNamesUpper, bool formFieldIsId,
                                                       int year, const TransferFileLayoutLookup &layoutOf,
                                                       TransferFileTableResolver &resolve)
{
    TransferFileHospitalCells out;
    QHash<qint64, std::optional<FormTableLayoutForEntry>> layouts;
    QHash<qint64, QString> names;
    for (const FormDataFileCellLine &line : lines) {
        if (line.year != year
            || !formDataFileLineMatchesSelectedForms(line.form, formNames, chosenFormNamesUpper, formFieldIsId)
            || !isStorable(line.data))
            continue;
        const auto tableId = resolve(line.form, line.table);
        if (!tableId)
            continue;
        auto layout = layouts.find(*tableId);
        // An empty answer is kept as well, so layoutOf is asked once per table.
        if (layout == layouts.end())
            layout = layouts.insert(*tableId, layoutOf(*tableId));
        if (!inDataArea(line, layout.value()))
            continue;
        // A table enters the result with its first accepted cell. Unlike the form version, tables
        // for which the file brings nothing usable do not appear at all.
        if (!out.values.contains(*tableId)) {
            out.order.append(*tableId);
            const qint64 formId = formFieldIsId ? line.form.trimmed().toLongLong() : 0;
            // The file covers several forms, so the label starts with the form's name; when the
            // form field holds an id, the name comes from formNames.
            names.insert(*tableId, (formFieldIsId ? formNames.value(formId) : line.form).trimmed() + QLatin1Char(' ')
                                       + line.table.trimmed());
        }
        out.values[*tableId].insert(cellValueKey(line.column, line.row), line.data);
    }
    out.refusedTables = takeOutRefusedTables(out.values, layouts, names, out.refused);
    // The take-out step changes only values, so order is brought into line here; otherwise it
    // would list tables that have no entry in values.
    out.order.removeIf([&](qint64 id) { return out.refusedTables.contains(id); });
    return out;
}
