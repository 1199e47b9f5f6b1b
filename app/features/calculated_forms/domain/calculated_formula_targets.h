#pragma once

#include "features/calculated_forms/data/calculated_condition_record.h"
#include "features/calculated_forms/data/medical_type_node_for_entry.h"
#include "shared/data/form_table_layout_for_entry.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>
#include <variant>

// What one calculation condition of a calculated table computes: a whole
// data row, a whole data column or one data cell.
enum class CalculatedFormulaTarget { row, column, cell };

namespace calculated_formula {

// The targets of the "Формулы" menu and of F5, F6, F7 in that order: a table
// calculated column by column (scan 1) offers the column first.
QList<CalculatedFormulaTarget> menuOrder(std::optional<int> scan);
// "row", "column", "cell".
QString targetName(CalculatedFormulaTarget target);
// "formula_row", …
QString menuItemId(CalculatedFormulaTarget target);
// "Формула по строке F5", … (position 0..2 names F5..F7).
QString menuItemLabel(CalculatedFormulaTarget target, int position);
// "Формула по строке (row=3)", "Формула по столбцу (column=1)",
// "Формула по ячейке (col=1, row=3)".
QString dialogTitle(CalculatedFormulaTarget target, qint64 rowIndex, qint64 columnIndex);

// The stored indices of the condition the target names for a grid cell
// (0-based grid row and column): -1 stands for the whole row or column. None
// for a table that is not calculated and for a cell outside the data area.
struct ConditionAddress {
    qint64 rowIndex = 0;
    qint64 columnIndex = 0;
    bool operator==(const ConditionAddress &) const = default;
};
std::optional<ConditionAddress> addressFor(CalculatedFormulaTarget target, const FormTableLayoutForEntry &layout,
                                           int gridRow, int gridColumn);

// A whole number above 0 read from the trimmed text; 1 otherwise.
qint64 parseKoeff(const QString &text);

// The leaf type ids a node stands for: its own id without children, else the
// ids of every leaf below it (never its own).
QList<qint64> leafIdsInSubtree(const MedicalTypeNodeForEntry &node);
// The node of an id anywhere in the tree, depth first; null when absent.
const MedicalTypeNodeForEntry *findType(const QList<MedicalTypeNodeForEntry> &roots, qint64 id);

// The fields of the condition dialog, without widgets. Starts at the
// defaults: all types, count, empty texts, coefficient "1".
class ConditionForm {
public:
    bool allTypes = true;
    QSet<qint64> chosenTypeIds;
    CalculatedAggregationType calcType = CalculatedAggregationType::cnt;
    QString formula;
    QString conditionText;
    QString koeffText = QStringLiteral("1");
    bool country = false;
    bool average = false;

    // The stored condition as the fields show it.
    void apply(const CalculatedConditionRecord &record);
    // Switching all types on empties the chosen ids; off leaves them empty.
    void setAllTypes(bool on);
    // Ticks or unticks every leaf the node stands for; nothing while all
    // types is on.
    void setTypeTicked(const MedicalTypeNodeForEntry &node, bool ticked);

    static QString kNoTypesMessage();
    // The record to store, or the message that keeps the dialog open.
    std::variant<CalculatedConditionRecord, QString> toRecord(qint64 tableId, qint64 rowIndex,
                                                             qint64 columnIndex) const;
};

// The cells the conditions compute, for the fill screen's formula tint:
// bit 1 cell, 2 whole row, 4 whole column, per data cell key
// ("<data row>_c<data column>"). Conditions with neither a formula nor a
// condition text and addresses outside the data area count for nothing.
QMap<QString, int> formulaMasks(const QList<CalculatedConditionRecord> &conditions, int dataColumns, int dataRows);

} // namespace calculated_formula
