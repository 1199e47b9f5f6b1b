#pragma once

#include "worksheet/core/formula/formula_token.h"

#include <QList>
#include <QRegularExpression>
#include <utility>
#include <vector>

namespace worksheet {

// Finds the A1 references of a formula (outside double-quoted texts).
class FormulaTokenizer {
public:
    static QList<FormulaToken> tokenize(const QString &formula);

    // The pattern of one reference, sheet prefix included.
    static const QRegularExpression &referencePattern();
    // Reference matches outside quoted spans: (start, length) pairs.
    static std::vector<std::pair<int, int>> referenceMatches(const QString &formula);
    // Highlight colours, used in order and then again from the start.
    static Argb paletteColor(int index);
};

} // namespace worksheet
