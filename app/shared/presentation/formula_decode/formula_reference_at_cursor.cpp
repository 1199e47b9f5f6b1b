/*
 * Finds the piece of a formula that the text cursor stands in, working on plain character
 * positions without parsing the formula. The reference search tries each "Ф" and lets
 * referenceEndInclusive() find where it ends, using the operator tests; the operand search grows
 * outwards from the cursor to the nearest separators. Both pass their find through
 * normalizeTableParensInRef().
 */
#include "shared/presentation/formula_decode/formula_reference_at_cursor.h"

#include <vector>

namespace formula_cursor {

namespace {

constexpr char16_t kEf = u'Ф';

bool isAsciiDigitOrCapital(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z');
}

bool wordAt(const QString &upper, int i, const QString &word)
{
    if (i < 0 || i + word.size() > upper.size())
        return false;
    if (QStringView(upper).mid(i, word.size()) != word)
        return false;
    // Only ASCII digits and capitals count as part of a word, and either end of the text is a
    // boundary. "OR" is found in "1 OR 2" but not in "FOR".
    const bool beforeOk = i == 0 || !isAsciiDigitOrCapital(upper.at(i - 1));
    const int after = i + int(word.size());
    const bool afterOk = after >= upper.size() || !isAsciiDigitOrCapital(upper.at(after));
    return beforeOk && afterOk;
}

bool isTableLetter(QChar c)
{
    return c == u'Т' || c == u'т' || c == u'T' || c == u't';
}

} // namespace

bool startsCompareOperator(const QString &text, int i)
{
    if (i < 0 || i >= text.size())
        return false;
    if (i + 1 < text.size()) {
        const QStringView two = QStringView(text).mid(i, 2);
        if (two == u"<=" || two == u">=" || two == u"<>")
            return true;
    }
    const QChar c = text.at(i);
    if (c == u'=' || c == u'<' || c == u'>')
        return i + 1 >= text.size() || text.at(i + 1) != u'=';
    return false;
}

bool startsLogicOperator(const QString &upper, int i)
{
    if (i < 0 || i >= upper.size())
        return false;
    if (QStringView(upper).mid(i).startsWith(u"AND"))
        return wordAt(upper, i, QStringLiteral("AND"));
    if (QStringView(upper).mid(i).startsWith(u"OR"))
        return wordAt(upper, i, QStringLiteral("OR"));
    return false;
}

bool isMathSeparator(const QString &text, int i, int start)
{
    if (i < 0 || i >= text.size())
        return false;
    const QChar c = text.at(i);
    if (c == u'*' || c == u'/')
        return true;
    // A plus or minus is a sign, not a separator, at the start or right after another operator or
    // an opening bracket: in "Ф1*-2" the "*" separates and the "-" does not.
    if (c == u'+' || c == u'-') {
        if (i <= start || i == 0)
            return false;
        const QChar prev = text.at(i - 1);
        static const QString signs = QStringLiteral("+-*/([");
        return !signs.contains(prev);
    }
    return false;
}

// Expects upper to be text in upper case, matching it position by position, and start to be the
// position of the "Ф". Another "Ф" or a comparison ends the reference at any depth; logic words
// and arithmetic end it only outside table parentheses.
int referenceEndInclusive(const QString &text, const QString &upper, int start)
{
    const int n = int(text.size());
    int depth = 0;
    int stop = n;
    for (int j = start + 1; j < n; ++j) {
        const QChar c = text.at(j);
        if (upper.at(j) == kEf) {
            stop = j;
            break;
        }
        if (c == u')') {
            if (depth == 0) {
                stop = j;
                break;
            }
            --depth;
            continue;
        }
        if (startsCompareOperator(text, j)) {
            stop = j;
            break;
        }
        if (depth == 0 && startsLogicOperator(upper, j)) {
            stop = j;
            break;
        }
        if (depth == 0 && isMathSeparator(text, j, start)) {
            stop = j;
            break;
        }
        // Only a parenthesis that follows a table letter, with or without blanks between, raises
        // the depth. That keeps the plus in "Т(2+3)" from ending the reference. The ")" of any
        // other pair is met at depth 0 and ends it.
        if (c == u'(') {
            int k = j - 1;
            while (k >= start && (text.at(k) == u' ' || text.at(k) == u'\t'))
                --k;
            if (k >= start && isTableLetter(text.at(k)))
                ++depth;
        }
    }
    // Steps back over the blanks before the stop: in "Ф1 + Ф2" with start 0 the scan stops at 3
    // and the result is 1.
    int e = stop - 1;
    while (e >= start && (text.at(e) == u' ' || text.at(e) == u')'))
        --e;
    return e;
}

QString normalizeTableParensInRef(const QString &reference)
{
    QString out = reference;
    // Each pass turns one "(" into "[", so the search runs out of matches and the loop ends.
    // "Т(2)Т(3)" takes two passes and gives "Т[2]Т[3]"; without a closing parenthesis the "Т["
    // stays open.
    while (true) {
        const int at = int(out.toLower().indexOf(QStringLiteral("т(")));
        if (at < 0)
            break;
        out[at] = u'Т';
        out[at + 1] = u'[';
        const int close = int(out.indexOf(u')', at + 2));
        if (close >= 0)
            out[close] = u']';
    }
    return out;
}

std::optional<QString> extractFormulaReferenceAtCursor(const QString &text, int cursor)
{
    if (text.isEmpty() || cursor < 0)
        return std::nullopt;
    const QString upper = text.toUpper();
    for (int i = 0; i < upper.size(); ++i) {
        if (upper.at(i) != kEf)
            continue;
        const int e = referenceEndInclusive(text, upper, i);
        // The cursor must stand before one of the reference's characters. In "Ф1+2" the end is 1,
        // so cursors 0 and 1 match, while 2 gives nothing here.
        if (e >= i && i <= cursor && cursor <= e) {
            const QString ref = text.mid(i, e - i + 1).trimmed();
            if (!ref.isEmpty())
                return normalizeTableParensInRef(ref);
        }
    }
    return std::nullopt;
}

std::optional<QString> extractFormulaOperandAtCursor(const QString &text, int cursor)
{
    const int n = int(text.size());
    if (n == 0 || cursor < 0 || cursor > n)
        return std::nullopt;
    // At the end of the text the cursor is moved onto the last character, so that a position in
    // the text is examined.
    if (cursor == n)
        cursor = n - 1;
    // Square-bracket depth before each position ("]" never below zero).
    std::vector<int> open(size_t(n) + 1, 0);
    for (int i = 0; i < n; ++i) {
        int d = open[size_t(i)];
        if (text.at(i) == u'[')
            ++d;
        else if (text.at(i) == u']')
            d = std::max(0, d - 1);
        open[size_t(i) + 1] = d;
    }
    static const QString separators = QStringLiteral("+-*/=<>,;\n\r\t ");
    // Positions outside the text count as breaks, which ends both loops below. A comma or
    // semicolon inside square brackets does not break: in "[1,2]+3" with cursor 2 the operand is
    // "[1,2]".
    auto breaks = [&](int p) {
        if (p < 0 || p >= n)
            return true;
        const QChar c = text.at(p);
        if (!separators.contains(c))
            return false;
        if ((c == u',' || c == u';') && open[size_t(p)] > 0)
            return false;
        return true;
    };
    int left = cursor - 1;
    while (!breaks(left))
        --left;
    int right = cursor;
    while (!breaks(right))
        ++right;
    // Between two separators, as on the "+" of "1 + 2", left and right are adjacent and the
    // operand is empty.
    const QString operand = text.mid(left + 1, std::max(0, right - left - 1)).trimmed();
    if (operand.isEmpty())
        return std::nullopt;
    return normalizeTableParensInRef(operand);
}

} // namespace formula_cursor
