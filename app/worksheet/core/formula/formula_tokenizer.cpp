/*
 * Turns a formula text into a list of reference tokens with offsets, parsed coordinates and
 * highlight colours. tokenize walks the pairs that referenceMatches yields, which runs one shared
 * pattern over the text and drops hits inside double-quoted spans. Offsets count from the start of
 * the given text, so a token maps straight back onto it.
 */
#include "worksheet/core/formula/formula_tokenizer.h"

#include "a1/a1.h"

namespace worksheet {

namespace {

// A double quote opens a span up to the next double quote; one without a
// partner opens nothing.
std::vector<std::pair<int, int>> quotedSpans(const QString &text)
{
    std::vector<std::pair<int, int>> spans;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'"', i);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'"', open + 1);
        if (close < 0)
            break;
        spans.emplace_back(int(open), int(close));
        // The search goes on after the closing quote, so a doubled quote inside a text ends one
        // span and opens the next.
        i = close + 1;
    }
    return spans;
}

} // namespace

const QRegularExpression &FormulaTokenizer::referencePattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "(?:'(?:[^']|'')*'!\\s*|[A-Za-z_]\\w*!\\s*)?\\$?[A-Za-z]{1,3}\\$?\\d+(?::\\$?[A-Za-z]{1,3}\\$?\\d+)?"));
    return pattern;
}

Argb FormulaTokenizer::paletteColor(int index)
{
    static const Argb palette[] = {0xFF0070C0, 0xFFFF0000, 0xFF7030A0, 0xFF00B050, 0xFFFFC000, 0xFF00B0F0};
    return palette[index % 6];
}

std::vector<std::pair<int, int>> FormulaTokenizer::referenceMatches(const QString &formula)
{
    std::vector<std::pair<int, int>> matches;
    if (formula.isEmpty())
        return matches;
    const auto spans = quotedSpans(formula);
    auto it = referencePattern().globalMatch(formula);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const int start = int(match.capturedStart());
        const int end = int(match.capturedEnd());
        // A match is dropped only when one span encloses it: in "A1" with its quotes the span is 0
        // and 3, the match runs from 1 to 3, and 3 <= 3 holds.
        bool quoted = false;
        for (const auto &[open, close] : spans)
            quoted = quoted || (start >= open && end <= close);
        if (!quoted)
            matches.emplace_back(start, end - start);
    }
    return matches;
}

QList<FormulaToken> FormulaTokenizer::tokenize(const QString &formula)
{
    QList<FormulaToken> tokens;
    for (const auto &[start, length] : referenceMatches(formula)) {
        const QString text = formula.mid(start, length);
        QStringView proper(text);
        const qsizetype bang = proper.indexOf(u'!');
        if (bang >= 0)
            proper = proper.mid(bang + 1).trimmed();
        const auto parts = proper.split(u':');
        const auto first = a1::A1::tryParse(parts[0]);
        if (!first)
            continue;
        FormulaToken token;
        token.start = start;
        token.end = start + length;
        token.text = text;
        token.cell = CellCoordinate(int(first->row()), int(first->column()));
        if (parts.size() == 2) {
            // If the second corner does not parse, the token stays and stands for its first cell
            // alone.
            if (const auto second = a1::A1::tryParse(parts[1]))
                token.range = CellRange::fromCoordinates(token.cell, CellCoordinate(int(second->row()), int(second->column())));
        }
        // The count of accepted tokens picks the colour, so a skipped match uses none up and the
        // seventh token gets the first colour again.
        token.color = paletteColor(int(tokens.size()));
        tokens.append(token);
    }
    return tokens;
}

} // namespace worksheet
