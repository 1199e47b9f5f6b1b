#pragma once

#include <QString>

// Text cleaning for comparing the decodes of a formula before and after a
// structural edit: numeric title parts and row/column numbers say nothing
// about meaning, so they are taken out before the comparison.
class AxisTitleSemanticNormalizer {
public:
    static const AxisTitleSemanticNormalizer &instance();

    // The line without a trailing pure-number label: «Всего -> 1 -> 2» gives
    // «Всего -> 1»; a line that is only a number gives the empty text.
    QString stripTrailingNumericLabel(const QString &line) const;
    // Every line stripped as above (leading blanks go too).
    QString stripTrailingNumericLabelsInDecode(const QString &text) const;
    // As above, and the leading «стр.N» / «гр.N» of each line removed.
    QString normalizeDecodeForInvariantCompare(const QString &text) const;
};
