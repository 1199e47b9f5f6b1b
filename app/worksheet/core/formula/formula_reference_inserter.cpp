/*
 * Edits formula text at the caret: puts in a cell or range reference, or cycles the $ marks of the
 * one already there. Both take positions from the token list, so the tokens must belong to exactly
 * the text passed in. The result carries the new text and a caret placed just behind the
 * reference.
 */
#include "worksheet/core/formula/formula_reference_inserter.h"

#include "a1/a1.h"
#include "worksheet/core/formula/formula_reference_config.h"

namespace worksheet {

namespace {

FormulaEdit insertRef(int caret, const QString &text, const QString &reference, const QList<FormulaToken> &tokens)
{
    // A reference at the caret is replaced, not added to: in "=A1+" with the caret at 3, B2 gives
    // "=B2+"; with the caret at 4 it gives "=A1+B2" and a caret of 6.
    if (const FormulaToken *token = FormulaReferenceInserter::tokenAt(tokens, caret))
        return FormulaEdit{token->start + int(reference.size()), text.left(token->start) + reference + text.mid(token->end)};
    // Keeps a caret outside the text from cutting at an invalid position.
    caret = std::clamp(caret, 0, int(text.size()));
    return FormulaEdit{caret + int(reference.size()), text.left(caret) + reference + text.mid(caret)};
}

} // namespace

// Both ends count, so a caret right behind a reference still finds it; where two tokens touch, the
// earlier in the list wins. The pointer leads into the caller's list and is valid only as long as
// that is.
const FormulaToken *FormulaReferenceInserter::tokenAt(const QList<FormulaToken> &tokens, int caret)
{
    for (const FormulaToken &token : tokens)
        if (token.start <= caret && caret <= token.end)
            return &token;
    return nullptr;
}

FormulaEdit FormulaReferenceInserter::insertCellRef(CellCoordinate cell, int caret, const QString &text,
                                                    const QList<FormulaToken> &tokens)
{
    return insertRef(caret, text, FormulaReferenceConfig::defaultCellToRef(cell), tokens);
}

FormulaEdit FormulaReferenceInserter::insertRangeRef(CellCoordinate a, CellCoordinate b, int caret, const QString &text,
                                                     const QList<FormulaToken> &tokens)
{
    return insertRef(caret, text, FormulaReferenceConfig::defaultRangeToRef(CellRange::fromCoordinates(a, b)), tokens);
}

std::optional<FormulaEdit> FormulaReferenceInserter::cycleAbsoluteRelative(int caret, const QString &text,
                                                                          const QList<FormulaToken> &tokens)
{
    const FormulaToken *token = tokenAt(tokens, caret);
    if (!token)
        return std::nullopt;
    QStringView reference(token->text);
    QString prefix;
    const qsizetype bang = reference.indexOf(u'!');
    if (bang >= 0) {
        prefix = reference.left(bang + 1).toString();
        reference = reference.mid(bang + 1);
        while (!reference.isEmpty() && reference.front().isSpace())
            reference = reference.mid(1);
    }
    QStringList parts;
    for (QStringView part : reference.split(u':')) {
        const auto ref = a1::A1::tryParse(part);
        // One unreadable part abandons the whole edit, so a range is never half changed.
        if (!ref)
            return std::nullopt;
        // A1 -> $A$1 -> A$1 -> $A1 -> A1.
        bool columnMark = false;
        bool rowMark = false;
        // With only the column marked, no branch applies and both marks go. Parts of a range cycle
        // separately: A1:$B$2 becomes $A$1:B$2.
        if (!ref->columnAbsolute() && !ref->rowAbsolute()) {
            columnMark = rowMark = true;
        } else if (ref->columnAbsolute() && ref->rowAbsolute()) {
            rowMark = true;
        } else if (ref->rowAbsolute()) {
            columnMark = true;
        }
        parts.append((columnMark ? QStringLiteral("$") : QString()) + ref->letters() + (rowMark ? QStringLiteral("$") : QString())
                     + QString::number(ref->digits()));
    }
    const QString newReference = prefix + parts.join(u':');
    return FormulaEdit{token->start + int(newReference.size()), text.left(token->start) + newReference + text.mid(token->end)};
}

} // namespace worksheet
