#pragma once

#include <QString>

// Which formula cells a bulk replace touches; sent as the member name.
enum class IndicatorFormulaReplaceScope { allFormulasInTable, selectedColumn, selectedRow };

inline QString indicatorFormulaReplaceScopeName(IndicatorFormulaReplaceScope scope)
{
    switch (scope) {
    case IndicatorFormulaReplaceScope::selectedColumn:
        return QStringLiteral("selectedColumn");
    case IndicatorFormulaReplaceScope::selectedRow:
        return QStringLiteral("selectedRow");
    case IndicatorFormulaReplaceScope::allFormulasInTable:
        break;
    }
    return QStringLiteral("allFormulasInTable");
}
