/*
 * Turns a clicked grid cell and a formula target into a condition address, moves a condition
 * between its stored record and the editable form, and marks the cells that formulas cover. The
 * address and the marks share one convention: an index of -1 stands for the whole row or column.
 * In the form, apply fills the fields, the type setters edit the selection, and toRecord yields a
 * record or a message to show.
 */
#include "features/calculated_forms/domain/calculated_formula_targets.h"

#include "shared/data/form_table_cell_coordinates.h"
#include "shared/domain/cell_index_mapping.h"

#include <algorithm>

namespace calculated_formula {

QList<CalculatedFormulaTarget> menuOrder(std::optional<int> scan)
{
    // Only a scan of 1 puts column first; an empty or different value falls through to row first.
    if (scan && *scan == 1)
        return {CalculatedFormulaTarget::column, CalculatedFormulaTarget::row, CalculatedFormulaTarget::cell};
    return {CalculatedFormulaTarget::row, CalculatedFormulaTarget::column, CalculatedFormulaTarget::cell};
}

QString targetName(CalculatedFormulaTarget target)
{
    switch (target) {
    case CalculatedFormulaTarget::row: return QStringLiteral("row");
    case CalculatedFormulaTarget::column: return QStringLiteral("column");
    // The cell case leaves the switch for the final return, which also gives the function a value
    // on every path.
    case CalculatedFormulaTarget::cell: break;
    }
    return QStringLiteral("cell");
}

QString menuItemId(CalculatedFormulaTarget target)
{
    return QStringLiteral("formula_") + targetName(target);
}

QString menuItemLabel(CalculatedFormulaTarget target, int position)
{
    QString label;
    switch (target) {
    case CalculatedFormulaTarget::row: label = QStringLiteral("Формула по строке"); break;
    case CalculatedFormulaTarget::column: label = QStringLiteral("Формула по столбцу"); break;
    case CalculatedFormulaTarget::cell: label = QStringLiteral("Формула по ячейке"); break;
    }
    // The key follows the position, not the target: position 0 gives F5 and 2 gives F7, so the
    // column item is F5 or F6 depending on menuOrder.
    return label + QStringLiteral(" F%1").arg(5 + position);
}

QString dialogTitle(CalculatedFormulaTarget target, qint64 rowIndex, qint64 columnIndex)
{
    switch (target) {
    case CalculatedFormulaTarget::row: return QStringLiteral("Формула по строке (row=%1)").arg(rowIndex);
    case CalculatedFormulaTarget::column: return QStringLiteral("Формула по столбцу (column=%1)").arg(columnIndex);
    case CalculatedFormulaTarget::cell: break;
    }
    return QStringLiteral("Формула по ячейке (col=%1, row=%2)").arg(columnIndex).arg(rowIndex);
}

std::optional<ConditionAddress> addressFor(CalculatedFormulaTarget target, const FormTableLayoutForEntry &layout,
                                           int gridRow, int gridColumn)
{
    if (!layout.isCalculatedForm)
        return std::nullopt;
    // Worksheet positions are converted to data indices first; a cell with no data counterpart
    // gets no address.
    const std::optional<DataCell> data = dataGridIndicesForWorksheetCell(GridCell{gridRow, gridColumn}, layout);
    if (!data)
        return std::nullopt;
    ConditionAddress a;
    // For data row 3, column 2, a row formula gives (3, -1), a column formula (-1, 2) and a cell
    // formula (3, 2).
    a.rowIndex = target == CalculatedFormulaTarget::column ? -1 : data->row;
    a.columnIndex = target == CalculatedFormulaTarget::row ? -1 : data->column;
    return a;
}

qint64 parseKoeff(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // " 12 " gives 12; empty text, "abc", "1.5", "0", "-4" and numbers too large for qint64 all
    // give 1.
    return ok && value > 0 ? value : 1;
}

QList<qint64> leafIdsInSubtree(const MedicalTypeNodeForEntry &node)
{
    // A node without children counts as its own leaf. Ids of nodes with children are never
    // returned.
    if (node.children.isEmpty())
        return {node.id};
    QList<qint64> out;
    for (const MedicalTypeNodeForEntry &child : node.children)
        out += leafIdsInSubtree(child);
    return out;
}

// Searches depth first, each node before its children, and returns the first match. The pointer
// leads into the caller's tree, so it must not be used after that tree is changed or destroyed.
const MedicalTypeNodeForEntry *findType(const QList<MedicalTypeNodeForEntry> &roots, qint64 id)
{
    for (const MedicalTypeNodeForEntry &node : roots) {
        if (node.id == id)
            return &node;
        if (const MedicalTypeNodeForEntry *found = findType(node.children, id))
            return found;
    }
    return nullptr;
}

void ConditionForm::apply(const CalculatedConditionRecord &record)
{
    allTypes = record.typesAll();
    const QList<qint64> ids = record.parseTypeIds();
    // The set drops repeated ids from the record.
    chosenTypeIds = QSet<qint64>(ids.begin(), ids.end());
    calcType = record.calcType;
    formula = record.formula;
    conditionText = record.conditionText;
    koeffText = QString::number(record.koeff);
    country = record.country;
    average = record.average;
}

void ConditionForm::setAllTypes(bool on)
{
    allTypes = on;
    // Switching to all types discards the individual choice, so switching back starts with none
    // and toRecord refuses until one is ticked.
    if (on)
        chosenTypeIds.clear();
}

void ConditionForm::setTypeTicked(const MedicalTypeNodeForEntry &node, bool ticked)
{
    if (allTypes)
        return;
    // Ticking a group changes only its leaves; the group's own id never enters the set.
    for (qint64 id : leafIdsInSubtree(node)) {
        if (ticked)
            chosenTypeIds.insert(id);
        else
            chosenTypeIds.remove(id);
    }
}

QString ConditionForm::kNoTypesMessage()
{
    return QStringLiteral("Выберите типы учреждений или «Все типы»");
}

std::variant<CalculatedConditionRecord, QString> ConditionForm::toRecord(qint64 tableId, qint64 rowIndex,
                                                                        qint64 columnIndex) const
{
    // This check keeps a record with an empty type list from being built; the caller must test
    // which alternative came back.
    if (!allTypes && chosenTypeIds.isEmpty())
        return kNoTypesMessage();
    CalculatedConditionRecord r;
    r.tableId = tableId;
    r.rowIndex = rowIndex;
    r.columnIndex = columnIndex;
    r.calcType = calcType;
    // The texts are stored as typed: the calculator reads them itself.
    r.formula = formula;
    r.conditionText = conditionText;
    // Unusable coefficient text does not block saving; it becomes 1.
    r.koeff = parseKoeff(koeffText);
    r.country = country;
    r.average = average;
    // A set has no fixed iteration order, so ids are passed on in arbitrary order.
    r.types = allTypes ? QStringLiteral("*")
                       : CalculatedConditionRecord::encodeTypeIds(QList<qint64>(chosenTypeIds.begin(), chosenTypeIds.end()));
    return r;
}

// Each mask combines bits: 1 for a cell formula, 2 for a row formula, 4 for a column formula. With
// 3 columns, a row formula on row 0 plus a cell formula at (0, 1) gives 2, 3, 2 across that row.
// Cells without a formula have no entry.
QMap<QString, int> formulaMasks(const QList<CalculatedConditionRecord> &conditions, int dataColumns, int dataRows)
{
    QMap<QString, int> masks;
    for (const CalculatedConditionRecord &c : conditions) {
        // A condition counts as blank only when both texts are; a condition text alone still marks
        // cells.
        if (c.formula.trimmed().isEmpty() && c.conditionText.trimmed().isEmpty())
            continue;
        const qint64 r = c.rowIndex;
        const qint64 col = c.columnIndex;
        if (r >= 0 && col >= 0) {
            // The range is checked before narrowing to int, so indices outside the current table
            // are skipped, not truncated.
            if (r < dataRows && col < dataColumns)
                masks[controlHighlightCellKey(int(r), int(col))] |= 1;
        } else if (r == -1 && col >= 0) {
            if (col < dataColumns)
                for (int i = 0; i < dataRows; ++i)
                    masks[controlHighlightCellKey(i, int(col))] |= 4;
        } else if (r >= 0 && col == -1) {
            // An address of (-1, -1) matches none of the branches and marks nothing.
            if (r < dataRows)
                for (int j = 0; j < dataColumns; ++j)
                    masks[controlHighlightCellKey(int(r), j)] |= 2;
        }
    }
    return masks;
}

} // namespace calculated_formula
