/*
 * Brings formula text to one canonical spelling, so that equal formulas can be compared as text.
 * normalizeControlTriple runs the full sequence on both sides and the cycle field: fix markers,
 * add context, merge sums, lift rows shared by both sides into the cycle, collapse lists, then
 * upper-case and remove whitespace. The steps after the first search for markers with an opening
 * square bracket, so the bracket form has to be in place before them. The methods keep no state
 * between calls.
 */
#include "shared/services/formula/formula_normalization_service.h"

#include "shared/domain/formula_term_reading.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

using formula_term::readInteger;

// Splits an expanded list into trimmed items, dropping blanks but keeping order and repeats.
QStringList itemsOf(const QString &expanded)
{
    QStringList out;
    for (const QString &piece : expanded.split(QLatin1Char(','))) {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

} // namespace

QString FormulaNormalizationService::normalizeLegacyLatinMarkers(const QString &text) const
{
    QString out = text;
    const qsizetype n = out.size();
    // Turns capital Latin T and F into Cyrillic Т and Ф where the next character suggests a
    // marker, so F1T[2] becomes Ф1Т[2]. T needs an opening bracket or parenthesis after it; F is
    // left alone before an arithmetic sign or a space. The last character has no successor and is
    // never replaced. Each replacement keeps the length, so n stays valid.
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QChar c = out.at(i);
        const QChar next = out.at(i + 1);
        if (c == QLatin1Char('T') && (next == QLatin1Char('[') || next == QLatin1Char('(')))
            out[i] = QChar(u'Т');
        else if (c == QLatin1Char('F') && next != QLatin1Char('+') && next != QLatin1Char('-')
                 && next != QLatin1Char('*') && next != QLatin1Char('/') && !next.isSpace())
            out[i] = QChar(u'Ф');
    }
    return out;
}

QString FormulaNormalizationService::_basicNormalizeExpr(const QString &formula) const
{
    const QString t = formula.trimmed();
    if (t.isEmpty())
        return t;
    return _parser.normalizeTableParenthesesToBrackets(
        _parser.normalizeRowColBracketForm(normalizeLegacyLatinMarkers(t)));
}

// For a single formula without a form, table or cycle around it: only spelling changes, and no
// operands are merged.
QString FormulaNormalizationService::normalizeBasicCellFormulaSyntax(const QString &formula) const
{
    const QString t = _basicNormalizeExpr(formula);
    if (t.isEmpty())
        return t;
    return finalizeNormalizedText(t);
}

// Whitespace is removed everywhere, inside names as well, so the result is for comparing and
// storing rather than for splitting into words.
QString FormulaNormalizationService::finalizeNormalizedText(const QString &text) const
{
    QString out = text.toUpper();
    out.removeIf([](QChar c) { return c.isSpace(); });
    return out;
}

// Turns numbers and ranges in any order into sorted, merged ranges: 5,1,2,3 becomes 1..3,5, and
// 1,2 becomes 1..2. Unreadable pieces are skipped; if none can be read, the input comes back as it
// was.
QString FormulaNormalizationService::collapseExpandedIndexListToSpec(const QString &listText) const
{
    // Intervals rather than single integers, so that a range of any length
    // collapses without being spelled out.
    std::vector<std::pair<qint64, qint64>> spans;
    for (const QString &piece : listText.split(QLatin1Char(','))) {
        const QString item = piece.trimmed();
        if (item.isEmpty())
            continue;
        const qsizetype dots = item.indexOf(QStringLiteral(".."));
        if (dots < 0) {
            if (const auto v = readInteger(item))
                spans.emplace_back(*v, *v);
            continue;
        }
        const auto a = readInteger(QStringView(item).left(dots));
        const auto b = readInteger(QStringView(item).mid(dots + 2));
        // A reversed range such as 5..3 is stored as 3..5, because the merge below needs the lower
        // bound first.
        if (a && b)
            spans.emplace_back(std::min(*a, *b), std::max(*a, *b));
    }
    if (spans.empty())
        return listText;
    // With the spans ordered by lower bound, one pass is enough: each span either joins the open
    // one or starts a new one.
    std::sort(spans.begin(), spans.end());
    QStringList pieces;
    qint64 lo = spans.front().first;
    qint64 hi = spans.front().second;
    const auto flush = [&pieces](qint64 a, qint64 b) {
        pieces.append(a == b ? QString::number(a) : QString::number(a) + QStringLiteral("..") + QString::number(b));
    };
    for (size_t i = 1; i < spans.size(); ++i) {
        const auto &[a, b] = spans[i];
        // Testing for the largest value first keeps hi + 1 from overflowing. The + 1 joins
        // neighbours as well as overlaps, so 1..3 and 4..6 become 1..6.
        if (hi == std::numeric_limits<qint64>::max() || a <= hi + 1) {
            // A span lying inside the open one, such as 2..3 in 1..9, must not pull the upper
            // bound back.
            hi = std::max(hi, b);
        } else {
            flush(lo, hi);
            lo = a;
            hi = b;
        }
    }
    // The last span is still open when the loop ends.
    flush(lo, hi);
    return pieces.join(QLatin1Char(','));
}

// Collapses the text between a marker's brackets. Whenever it cannot be expanded or collapsed, the
// list is returned as written, so no marker loses its content.
QString FormulaNormalizationService::_collapseListSpecInner(const QString &list) const
{
    const QString t = list.trimmed();
    if (t.isEmpty())
        return list;
    // A single range of numbers («1..10000», the usual cycle over a long
    // table) collapses to its bounds in order, or to its one number, which
    // is what writing it out and collapsing that gives.
    if (const qsizetype dots = t.indexOf(QStringLiteral("..")); dots >= 0 && !t.contains(QLatin1Char(','))) {
        const auto a = readInteger(QStringView(t).left(dots));
        const auto b = readInteger(QStringView(t).mid(dots + 2));
        if (a && b) {
            // The difference is taken unsigned because a signed one could overflow. It is one less
            // than the count of numbers, so a range holding exactly the permitted maximum still
            // collapses.
            const qint64 lo = std::min(*a, *b);
            const qint64 hi = std::max(*a, *b);
            // Two readable numbers differ by less than 2^64.
            if (quint64(hi) - quint64(lo) >= quint64(FormulaParserService::kMaxListItems))
                return list; // too long to write out: left as it is
            // Here 7..7 becomes 7 and 9..2 becomes 2..9.
            return lo == hi ? QString::number(lo) : QString::number(lo) + QStringLiteral("..") + QString::number(hi);
        }
    }
    const QString expanded = _parser.expandListSpec(t);
    if (expanded.isEmpty())
        return list;
    const QString collapsed = collapseExpandedIndexListToSpec(expanded);
    if (collapsed.isEmpty())
        return list;
    return collapsed;
}

QString FormulaNormalizationService::collapseCycleField(const QString &cycleField) const
{
    const QString t = cycleField.trimmed();
    if (t.isEmpty())
        return {};
    // Positions found in the upper-cased copy are used on t, so the copy must have the same
    // length. A plain toUpper can lengthen text, as it does with ß.
    const QString up = FormulaParserService::upperSameLength(t);
    // Skips the four characters of the marker and the final bracket: for СТР[1,2], of length 8,
    // mid(4, 3) yields 1,2.
    if (up.startsWith(QStringLiteral("СТР[")) && up.endsWith(QLatin1Char(']')))
        return QStringLiteral("СТР[") + _collapseListSpecInner(t.mid(4, t.size() - 5)) + QLatin1Char(']');
    if (up.startsWith(QStringLiteral("ГР[")) && up.endsWith(QLatin1Char(']')))
        return QStringLiteral("ГР[") + _collapseListSpecInner(t.mid(3, t.size() - 4)) + QLatin1Char(']');
    return t;
}

// The marker must be passed with its opening bracket as the last character, since the position of
// the bracket is worked out from the marker's length.
QString FormulaNormalizationService::_collapseAllMarkers(const QString &expression, const QString &marker) const
{
    QString out = expression;
    qsizetype from = 0;
    while (true) {
        // Recomputed on every round, because the previous replacement may have changed the length
        // of the text.
        const QString up = FormulaParserService::upperSameLength(out);
        const qsizetype at = up.indexOf(marker, from);
        if (at < 0)
            break;
        const qsizetype open = at + marker.size() - 1;
        const qsizetype close = FormulaParserService::closingSquareIndex(out, open);
        if (close < 0)
            break;
        const QString collapsed = _collapseListSpecInner(out.mid(open + 1, close - open - 1));
        out = out.left(open + 1) + collapsed + out.mid(close);
        // Continues behind the closing bracket, so the marker just handled is not found again and
        // the loop moves forward.
        from = open + 1 + collapsed.size() + 1;
    }
    return out;
}

QString FormulaNormalizationService::collapseStrGrMarkersInExpression(const QString &expression) const
{
    return _collapseAllMarkers(_collapseAllMarkers(expression, QStringLiteral("СТР[")), QStringLiteral("ГР["));
}

namespace {

// An operand cut at its last row or column marker: the upper-cased text before it and the list
// inside its brackets.
struct TrailingAxisSpec {
    QString prefix;
    QString list;
    bool isRows = false;
};

// The marker furthest to the right wins. Т[2]СТР[3]ГР[4] gives the prefix Т[2]СТР[3] and the
// column list 4, so two operands that differ in their row have different prefixes.
std::optional<TrailingAxisSpec> trailingAxisSpec(const QString &operand)
{
    const QString up = FormulaParserService::upperSameLength(operand.trimmed());
    const qsizetype gr = up.lastIndexOf(QStringLiteral("ГР["));
    const qsizetype str = up.lastIndexOf(QStringLiteral("СТР["));
    qsizetype at = -1;
    qsizetype markerLen = 0;
    bool isRows = false;
    if (gr >= 0 && gr > str) {
        at = gr;
        markerLen = 2;
    } else if (str >= 0) {
        at = str;
        markerLen = 3;
        isRows = true;
    }
    if (at < 0)
        return std::nullopt;
    const qsizetype open = at + markerLen;
    const qsizetype close = FormulaParserService::closingSquareIndex(up, open);
    if (close < 0)
        return std::nullopt;
    // Trailing spaces are cut so that spacing before the marker does not make two prefixes differ.
    QString prefix = up.left(at);
    while (!prefix.isEmpty() && prefix.back().isSpace())
        prefix.chop(1);
    return TrailingAxisSpec{prefix, up.mid(open + 1, close - open - 1), isRows};
}

} // namespace

// Joins operands that differ only in their last list: Т[2]ГР[3] and Т[2]ГР[4] become Т[2]ГР[3..4].
// Another axis, another prefix or a missing marker gives none, and the caller keeps the operands
// apart. The operands must not be empty, because the first spec is read at the end; the caller
// passes at least two.
std::optional<QString> FormulaNormalizationService::_tryMergePlusOperands(const QStringList &operands) const
{
    std::vector<TrailingAxisSpec> specs;
    for (const QString &op : operands) {
        auto spec = trailingAxisSpec(op);
        if (!spec)
            return std::nullopt;
        if (!specs.empty()
            && (spec->isRows != specs.front().isRows || spec->prefix.toUpper() != specs.front().prefix.toUpper()))
            return std::nullopt;
        specs.push_back(std::move(*spec));
    }
    // The same cell summed twice must stay visible as two operands.
    QSet<QString> seen;
    QStringList lists;
    for (const auto &spec : specs) {
        // Lists are compared after expansion, so 1..3 and 2 are found to share 2.
        for (const QString &item : itemsOf(_parser.expandListSpec(spec.list))) {
            if (seen.contains(item))
                return std::nullopt;
            seen.insert(item);
        }
        lists.append(spec.list);
    }
    const QString collapsed = collapseExpandedIndexListToSpec(_parser.expandListSpec(lists.join(QLatin1Char(','))));
    if (collapsed.isEmpty())
        return std::nullopt;
    return specs.front().prefix + (specs.front().isRows ? QStringLiteral("СТР") : QStringLiteral("ГР"))
        + QLatin1Char('[') + collapsed + QLatin1Char(']');
}

QString FormulaNormalizationService::_combinePlusSummedSameAxis(const QString &side) const
{
    const QStringList parts = _parser.splitExpressionByOperators(side);
    if (parts.size() < 3)
        return side;
    const auto isPlus = [](const QString &token) { return token.trimmed() == QLatin1String("+"); };
    const auto isMinus = [](const QString &token) { return token.trimmed() == QLatin1String("-"); };
    QString out;
    qsizetype i = 0;
    while (i < parts.size()) {
        const QString &part = parts.at(i);
        if (FormulaParserService::isOperatorToken(part)) {
            out += part;
            ++i;
            continue;
        }
        QStringList run{part};
        qsizetype j = i + 1;
        // Extends the run while a plus is followed by another operand; j ends at the first token
        // outside the run.
        while (j + 1 < parts.size() && isPlus(parts.at(j)) && !FormulaParserService::isOperatorToken(parts.at(j + 1))) {
            run.append(parts.at(j + 1));
            j += 2;
        }
        // A run may merge only if no other operator binds its ends. In a-b+c, joining b and c
        // would subtract c too; in a+b*2, joining a and b would double a. A minus after the run is
        // harmless, as it affects only what follows.
        const bool atStart = i == 0 || isPlus(parts.at(i - 1));
        const bool endsWell = j >= parts.size() || isMinus(parts.at(j));
        if (run.size() >= 2 && atStart && endsWell) {
            if (const auto merged = _tryMergePlusOperands(run)) {
                out += *merged;
                i = j;
                continue;
            }
        }
        // Only the first operand is written when the run does not merge. The loop then tries again
        // from the next one, so in a+b+c the pair b+c can still merge.
        out += part;
        ++i;
    }
    return out;
}

// Removes every bracketed marker of one axis from each operand and leaves the operators as they
// are.
QString FormulaNormalizationService::_stripAxisFromExpression(const QString &side, bool rows) const
{
    const QString marker = rows ? QStringLiteral("СТР[") : QStringLiteral("ГР[");
    QString out;
    for (const QString &part : _parser.splitExpressionByOperators(side)) {
        if (FormulaParserService::isOperatorToken(part)) {
            out += part;
            continue;
        }
        QString operand = part;
        while (true) {
            const qsizetype at = FormulaParserService::upperSameLength(operand).indexOf(marker);
            if (at < 0)
                break;
            const qsizetype close = FormulaParserService::closingSquareIndex(operand, at + marker.size() - 1);
            if (close < 0)
                break;
            // Each removal shortens the operand, so the repeated search from its start comes to an
            // end.
            operand.remove(at, close - at + 1);
        }
        out += operand.trimmed();
    }
    return out;
}

// Order and repeats do not matter: the cycle matches when both lists hold the same set of items on
// the given axis.
bool FormulaNormalizationService::_cycleMatchesExpanded(const QString &cycle, FormulaCycleAxis axis,
                                                        const QString &expanded) const
{
    const ParsedCycleSpec spec = _parser.parseCycleText(cycle);
    if (spec.axis != axis || spec.indices.isEmpty())
        return false;
    if (spec.indices == expanded)
        return true;
    const QStringList a = itemsOf(spec.indices);
    const QStringList b = itemsOf(expanded);
    return QSet<QString>(a.begin(), a.end()) == QSet<QString>(b.begin(), b.end());
}

NormalizedFormulaFields FormulaNormalizationService::normalizeControlTriple(FormulaControlType type,
                                                                           const QString &cycleField,
                                                                           const QString &formName,
                                                                           const QString &left, const QString &right,
                                                                           const QString &tableName) const
{
    const QString form = formName.trimmed();
    const QString table = tableName.trimmed();
    QString l = _basicNormalizeExpr(left).toUpper();
    QString r = _basicNormalizeExpr(right).toUpper();
    QString cycle = cycleField.trimmed();
    if (!cycle.isEmpty())
        cycle = _parser.normalizeRowColBracketForm(cycle).toUpper();

    l = _combinePlusSummedSameAxis(_parser.prepareFormulaForCheck(l, type, form, table));
    r = _combinePlusSummedSameAxis(_parser.prepareFormulaForCheck(r, type, form, table));

    // Only a shared row list is lifted into the cycle; columns common to both sides stay in the
    // expressions.
    if (const auto common = _parser.extractCommonCycleFromExpressions(l, r);
        common && common->axis == FormulaCycleAxis::rows && !common->indices.isEmpty()) {
        const QString collapsed = collapseExpandedIndexListToSpec(common->indices);
        // A cycle that is already filled in with other rows wins, and the sides then keep their
        // own row markers.
        if (!collapsed.isEmpty()
            && (cycle.isEmpty() || _cycleMatchesExpanded(cycle, FormulaCycleAxis::rows, common->indices))) {
            // With СТР[1..3] on both sides and an empty cycle, the cycle becomes СТР[1..3] and the
            // marker leaves both sides. These three assignments belong together: stripping without
            // setting the cycle would lose the rows.
            cycle = QStringLiteral("СТР[") + collapsed + QLatin1Char(']');
            l = _stripAxisFromExpression(l, true);
            r = _stripAxisFromExpression(r, true);
        }
    }

    l = collapseStrGrMarkersInExpression(l);
    r = collapseStrGrMarkersInExpression(r);
    cycle = collapseCycleField(cycle);
    // The result is ordered left, right, cycle, although the parameters begin with the cycle.
    return {finalizeNormalizedText(l), finalizeNormalizedText(r), finalizeNormalizedText(cycle)};
}

// Keeps the text before the first semicolon, trimmed: A+B; note gives A+B. A missing formula, or
// one that starts with the semicolon, gives an empty string.
QString stripFormulaNote(const std::optional<QString> &formula)
{
    if (!formula)
        return {};
    const QString t = formula->trimmed();
    if (t.isEmpty())
        return t;
    const qsizetype semi = t.indexOf(QLatin1Char(';'));
    if (semi >= 0)
        return t.left(semi).trimmed();
    return t;
}
