/*
 * Compares the readable decodes of a formula before and after an edit, returning both display
 * texts and whether their canonical forms agree.
 */
#include "shared/services/formula/formula_decode_invariant_checker.h"

FormulaDecodeInvariantResult FormulaDecodeInvariantChecker::compare(const QString &decodeAfter,
                                                                    const QString &decodeBefore) const
{
    const auto canonical = [this](const QString &decode) {
        QString t = _normalizer.normalizeDecodeForInvariantCompare(decode);
        // Pairs go first; otherwise the next replacement would turn each one into two line breaks.
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return t.trimmed();
    };
    FormulaDecodeInvariantResult out;
    out.beforeText = _normalizer.stripTrailingNumericLabelsInDecode(decodeBefore);
    out.afterText = _normalizer.stripTrailingNumericLabelsInDecode(decodeAfter);
    out.equal = canonical(decodeBefore) == canonical(decodeAfter);
    return out;
}
