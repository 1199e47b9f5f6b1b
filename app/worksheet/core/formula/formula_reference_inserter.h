#pragma once

#include "worksheet/core/formula/formula_token.h"

#include <QList>
#include <optional>

namespace worksheet {

// The editor text and caret after a reference was inserted or re-anchored.
struct FormulaEdit {
    int caret = 0;
    QString text;
    bool operator==(const FormulaEdit &other) const = default;
};

// Puts clicked cells and dragged ranges into a formula being edited and
// cycles the "$" anchoring of the reference under the caret (F4).
class FormulaReferenceInserter {
public:
    static FormulaEdit insertCellRef(CellCoordinate cell, int caret, const QString &text, const QList<FormulaToken> &tokens);
    static FormulaEdit insertRangeRef(CellCoordinate a, CellCoordinate b, int caret, const QString &text,
                                      const QList<FormulaToken> &tokens);
    // None when no reference touches the caret or a part does not read.
    static std::optional<FormulaEdit> cycleAbsoluteRelative(int caret, const QString &text, const QList<FormulaToken> &tokens);
    // The first token with start <= caret <= end.
    static const FormulaToken *tokenAt(const QList<FormulaToken> &tokens, int caret);
};

} // namespace worksheet
