/*
 * Works out which data cells no control refers to, by subtracting the cells named in the controls'
 * expressions from the full data grid. Both sides use the same text keys, so the subtraction is a
 * plain set lookup.
 */
#include "features/form_data_entry/domain/control_ai_cell_coverage.h"

#include "shared/domain/cell_index_mapping.h"
#include "shared/domain/intra_table_control_evaluator.h"

#include <QSet>
#include <algorithm>

QStringList ControlAiCellCoverage::allDataCellKeys(const FormTableLayoutForEntry &layout)
{
    QStringList keys;
    // Header rows and columns do not count: 10 rows with 3 fixed leave data rows 0 to 6. The clamp
    // gives an empty grid when the fixed part is larger.
    const int rows = std::max(0, layout.totalRows - layout.fixedRows);
    const int cols = std::max(0, layout.totalColumns - layout.fixedColumns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            keys.append(controlHighlightCellKey(r, c));
    return keys;
}

QStringList ControlAiCellCoverage::coveredByControls(const FormTableLayoutForEntry &layout,
                                                     const QList<ControlRecord> &controls)
{
    const IntraTableControlEvaluator evaluator;
    QStringList out;
    QSet<QString> seen;
    for (const ControlRecord &c : controls) {
        QStringList keys =
            evaluator.collectReferencedCellKeys(c.cycl, layout, c.leftExpression, c.rightExpression).values();
        // Keys are compared as numbers, since as text "10_c0" would come before "2_c0".
        std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
            const auto da = dataGridIndicesFromControlHighlightKey(a);
            const auto db = dataGridIndicesFromControlHighlightKey(b);
            if (!da || !db)
                return a < b;
            return std::make_pair(da->row, da->column) < std::make_pair(db->row, db->column);
        });
        // A cell named by several controls is listed once, at its first control.
        for (const QString &k : keys)
            if (!seen.contains(k)) {
                seen.insert(k);
                out.append(k);
            }
    }
    return out;
}

QStringList ControlAiCellCoverage::uncoveredDataCells(const FormTableLayoutForEntry &layout,
                                                      const QList<ControlRecord> &controls)
{
    const QStringList covered = coveredByControls(layout, controls);
    const QSet<QString> coveredSet(covered.begin(), covered.end());
    QStringList out;
    for (const QString &k : allDataCellKeys(layout))
        if (!coveredSet.contains(k))
            out.append(k);
    return out;
}
