/*
 * Rewrites the references in a formula as if it had been moved by a number of rows and columns.
 * The tokenizer finds the references, each is split into sheet prefix and cell parts, and the text
 * between them is copied unchanged.
 */
#include "worksheet/core/formula/formula_reference_adjuster.h"

#include "a1/a1.h"
#include "worksheet/core/formula/formula_tokenizer.h"

#include <optional>

namespace worksheet {

namespace {

// None when the part leaves the sheet.
std::optional<QString> adjustCell(QStringView part, int rowDelta, int columnDelta)
{
    // A part that does not parse is passed through as written, not turned into an error.
    const auto ref = a1::A1::tryParse(part);
    if (!ref)
        return part.toString();
    // A part marked with $ gets no shift: with deltas of 2 rows and 1 column, B3 becomes C5 but
    // $B3 becomes $B5. The 64-bit sum cannot overflow before the range check.
    const qint64 column = ref->column() + (ref->columnAbsolute() ? 0 : columnDelta);
    const qint64 row = ref->row() + (ref->rowAbsolute() ? 0 : rowDelta);
    if (column < 0 || row < 0 || row > a1::A1::maxRowIndex || column > a1::A1::maxColumnIndex)
        return std::nullopt;
    return a1::A1::fromVector(column, row, ref->columnAbsolute(), ref->rowAbsolute()).toString();
}

QString adjustReference(QStringView reference, int rowDelta, int columnDelta)
{
    QStringView prefix;
    QStringView proper = reference;
    const qsizetype bang = reference.indexOf(u'!');
    if (bang >= 0) {
        prefix = reference.left(bang + 1);
        proper = reference.mid(bang + 1);
        // Spaces after the exclamation mark are dropped, so "Data! B2" moved down a row becomes
        // "Data!B3".
        while (!proper.isEmpty() && proper.front().isSpace())
            proper = proper.mid(1);
    }
    QStringList adjusted;
    for (QStringView part : proper.split(u':')) {
        const auto cell = adjustCell(part, rowDelta, columnDelta);
        // One corner off the sheet makes the whole range invalid.
        if (!cell)
            return QStringLiteral("#REF!");
        adjusted.append(*cell);
    }
    return prefix.toString() + adjusted.join(u':');
}

} // namespace

QString defaultFormulaReferenceAdjuster(const QString &formula, int rowDelta, int columnDelta)
{
    if (formula.isEmpty())
        return formula;
    QString result;
    result.reserve(formula.size() + 8);
    // End of the input already handled. The matches must come in ascending order without overlap.
    // For "=A1+B2" it goes from 0 to 3 to 6.
    int copied = 0;
    for (const auto &[start, length] : FormulaTokenizer::referenceMatches(formula)) {
        result += QStringView(formula).mid(copied, start - copied);
        result += adjustReference(QStringView(formula).mid(start, length), rowDelta, columnDelta);
        copied = start + length;
    }
    result += QStringView(formula).mid(copied);
    return result;
}

} // namespace worksheet
