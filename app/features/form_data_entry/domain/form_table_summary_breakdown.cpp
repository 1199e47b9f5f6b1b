/*
 * Maps breakdown kinds to their wire names and back. Reading compares against the writing
 * function's own output, so the two directions cannot drift apart.
 */
#include "features/form_data_entry/domain/form_table_summary_breakdown.h"

QString formTableSummaryBreakdownKindName(FormTableSummaryBreakdownKind kind)
{
    switch (kind) {
    case FormTableSummaryBreakdownKind::cell:
        return QStringLiteral("cell");
    case FormTableSummaryBreakdownKind::row:
        return QStringLiteral("row");
    case FormTableSummaryBreakdownKind::column:
        // Leaves the switch for the final return, which also gives every path a value.
        break;
    }
    return QStringLiteral("column");
}

std::optional<FormTableSummaryBreakdownKind> formTableSummaryBreakdownKindFromName(const QString &name)
{
    // A new kind must be added to this list too, or its name will not be recognised.
    for (auto k : {FormTableSummaryBreakdownKind::cell, FormTableSummaryBreakdownKind::row,
                   FormTableSummaryBreakdownKind::column})
        if (formTableSummaryBreakdownKindName(k) == name)
            return k;
    return std::nullopt;
}
