#pragma once

#include "worksheet/core/formula/formula_token.h"

#include <QList>
#include <functional>

namespace worksheet {

// The four decisions a grid makes about formula text.
struct FormulaReferenceConfig {
    std::function<bool(const QString &)> isFormulaMode;
    std::function<QList<FormulaToken>(const QString &)> tokenize;
    std::function<QString(CellCoordinate)> cellToRef;
    std::function<QString(const CellRange &)> rangeToRef;

    static const FormulaReferenceConfig &defaults();

    static bool defaultIsFormulaMode(const QString &text) { return text.startsWith(u'='); }
    // "B3"
    static QString defaultCellToRef(CellCoordinate cell) { return cell.toNotation(); }
    // "A1:C4", both parts always written.
    static QString defaultRangeToRef(const CellRange &range)
    {
        return range.topLeft().toNotation() + u':' + range.bottomRight().toNotation();
    }
};

} // namespace worksheet
