/*
 * Reads cell references such as «Ф1Т[1000]СТР[1..3]ГР[5]» by scanning the text on every call, with
 * no state kept between calls. An expression is cut into operands and operators at its top level,
 * then each operand is searched for its form, table, row and column markers. Lists are expanded to
 * comma-separated numbers, so two spellings of one list compare equal as text. Preparing a formula
 * uses the same split, recurses into parentheses and writes the inherited form and table into the
 * operands. Operand searches run on an upper-cased copy of equal length, whose positions then cut
 * the original text.
 */
#include "shared/services/formula/formula_parser_service.h"

#include "shared/domain/formula_side_arithmetic.h"
#include "shared/domain/formula_term_reading.h"

#include <QVarLengthArray>

#include <limits>

namespace {

// The markers are Cyrillic, so Latin look-alikes do not match them. «СТР» contains the table
// letter, so a search for a table has to include the bracket after «Т» or it would stop inside
// «СТР».
const QString kForm = QStringLiteral("Ф");
const QString kTable = QStringLiteral("Т");
const QString kRows = QStringLiteral("СТР");
const QString kCols = QStringLiteral("ГР");
const QChar kTableChar(u'Т');
const QChar kFormChar(u'Ф');

// Accepts 0 to 9 only; QChar::isDigit would also let in the digits of other scripts.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Latin X counts as an operator in either case, while a Cyrillic «Х» is an ordinary character and
// does not split an operand.
bool isOperatorChar(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') || c == QLatin1Char('/')
        || c == QLatin1Char('X') || c == QLatin1Char('x');
}

using formula_term::readInteger;

// A list that holds another marker, as in «СТР[ГР[1]]», is not a list of numbers. _rowsOrCols then
// reports the axis as absent instead of passing marker text on to the expansion.
bool isPlainRowColInner(const QString &inner)
{
    const QString up = FormulaParserService::upperSameLength(inner);
    return !up.contains(kRows) && !up.contains(kCols) && !up.contains(kForm) && !up.contains(kTable);
}

} // namespace

const FormulaParserService &FormulaParserService::instance()
{
    // Built on the first call; the language guarantees a single construction even when threads
    // arrive together. The object has no data members, so sharing it needs no locking.
    static const FormulaParserService parser;
    return parser;
}

QString FormulaParserService::upperSameLength(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // Plain Latin and Cyrillic letters are shifted directly: «а» U+0430 less 0x20 gives «А»
        // U+0410. «ё» U+0451 lies outside that range and goes through QChar::toUpper, which maps
        // one unit to one unit and so keeps the length.
        if (u < 0x80)
            dst[i] = (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 32)) : c;
        else if (u >= 0x0430 && u <= 0x044F)
            dst[i] = QChar(char16_t(u - 0x20));
        else if (c.isSurrogate())
            dst[i] = c;
        else
            dst[i] = c.toUpper();
    }
    return out;
}

bool FormulaParserService::isOperatorToken(QStringView token)
{
    // The splitter keeps a blank next to an operator inside its token, so " + " must be trimmed
    // before the length test.
    const QStringView t = token.trimmed();
    return t.size() == 1 && isOperatorChar(t[0]);
}

qsizetype FormulaParserService::matchingClosingParen(QStringView text, qsizetype openIndex)
{
    // openIndex must point at the "(" itself. In "((1)+2)" index 0 gives 6 and index 1 gives 3.
    // Quotes get no special treatment here.
    int depth = 0;
    for (qsizetype i = openIndex; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('('))
            ++depth;
        else if (text[i] == QLatin1Char(')')) {
            --depth;
            if (depth == 0)
                return i;
        }
    }
    return -1;
}

qsizetype FormulaParserService::closingSquareIndex(QStringView text, qsizetype openIndex)
{
    // In "[1[2]3]" index 0 gives 6, where a plain search for the first "]" would stop at 4 and cut
    // the list short.
    int depth = 0;
    for (qsizetype i = openIndex; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('['))
            ++depth;
        else if (text[i] == QLatin1Char(']')) {
            --depth;
            if (depth == 0)
                return i;
        }
    }
    return -1;
}

QStringList FormulaParserService::splitExpressionByOperators(const QString &expression) const
{
    // «СТР[1] + 5» gives the parts «СТР[1]», " + " and "5". Operators stay in the list as parts of
    // their own, so a caller can rebuild the expression by joining the parts in order.
    QStringList out;
    QString current;
    bool inQuotes = false;
    int parenDepth = 0;
    int bracketDepth = 0;
    const qsizetype n = expression.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = expression.at(i);
        // Between quotes, operators and brackets are plain text: they neither split nor change the
        // depth. An unclosed quote keeps the rest of the text in one operand.
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            current += c;
            continue;
        }
        if (inQuotes) {
            current += c;
            continue;
        }
        // An operator splits only while both depths are zero, so a parenthesised group or a
        // bracketed list stays whole. A stray closing bracket takes a depth below zero and stops
        // the splitting until it is balanced again.
        if (c == QLatin1Char('('))
            ++parenDepth;
        else if (c == QLatin1Char(')'))
            --parenDepth;
        else if (c == QLatin1Char('['))
            ++bracketDepth;
        else if (c == QLatin1Char(']'))
            --bracketDepth;
        // An operator with nothing collected before it belongs to the operand that follows, which
        // is how signs survive: "-5*-3" gives "-5", "*" and "-3".
        if (isOperatorChar(c) && parenDepth == 0 && bracketDepth == 0 && i > 0 && !current.isEmpty()) {
            out.append(current.trimmed());
            QString token;
            if (expression.at(i - 1).isSpace())
                token += QLatin1Char(' ');
            token += c;
            if (i + 1 < n && expression.at(i + 1).isSpace()) {
                // The blank after the operator now belongs to the token, so the index steps over
                // it and the next operand does not begin with it.
                token += QLatin1Char(' ');
                ++i;
            }
            out.append(token);
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.isEmpty())
        out.append(current.trimmed());
    return out;
}

ParsedFormulaReference FormulaParserService::parseFormulaOperand(const QString &operand) const
{
    const QString t = operand.trimmed();
    if (t.isEmpty())
        return {};
    // Form, table, rows and columns are each searched for in the whole operand, independently of
    // one another. A missing form or table stays unset, while a missing list is an empty string.
    const FormulaPartContext ctx = extractFormAndTableFromPart(t);
    return {ctx.formToken, ctx.tableToken, extractRowsFromPart(t), extractColsFromPart(t)};
}

FormulaPartContext FormulaParserService::extractFormAndTableFromPart(const QString &operand) const
{
    const QString t = operand.trimmed();
    if (t.isEmpty())
        return FormulaPartContext::empty();
    const QString up = upperSameLength(t);
    FormulaPartContext out;

    // The form runs from the first «Ф» up to a «Т», a blank or an opening bracket: «Ф127Т[1000]»
    // gives «Ф127». A «Ф» with nothing before that stop gives no form.
    const qsizetype f = up.indexOf(kFormChar);
    if (f >= 0) {
        qsizetype end = f + 1;
        while (end < up.size()) {
            const QChar c = up.at(end);
            if (c == kTableChar || c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char('['))
                break;
            ++end;
        }
        if (end > f + 1)
            out.formToken = t.mid(f, end - f);
    }

    QChar open = QLatin1Char('[');
    QChar close = QLatin1Char(']');
    // «Т[» anywhere in the operand wins over «Т(», even when the round form comes first.
    qsizetype tp = up.indexOf(QStringLiteral("Т["));
    if (tp < 0) {
        tp = up.indexOf(QStringLiteral("Т("));
        open = QLatin1Char('(');
        close = QLatin1Char(')');
    }
    if (tp >= 0) {
        const qsizetype start = tp + 2;
        // The first closing bracket of the same kind ends the name; nesting is not counted. Empty
        // brackets leave the table absent. The token gets a capital «Т» but keeps the inner text
        // as written.
        const qsizetype closeAt = t.indexOf(close, start);
        if (closeAt > start)
            out.tableToken = kTable + open + t.mid(start, closeAt - start) + close;
    }
    return out;
}

QString FormulaParserService::_rowsOrCols(const QString &operand, QStringView marker) const
{
    if (operand.isEmpty())
        return {};
    const QString up = upperSameLength(operand);
    const QString bracketed = marker.toString() + QLatin1Char('[');
    QString list;
    // A bracketed list wins over a bare one, even when the bare one stands earlier. An unclosed
    // bracket reads as absent and does not fall back to the bare form.
    const qsizetype b = up.indexOf(bracketed);
    if (b >= 0) {
        const qsizetype open = b + marker.size();
        const qsizetype close = closingSquareIndex(operand, open);
        if (close < 0)
            return {};
        list = operand.mid(open + 1, close - open - 1);
    } else {
        const qsizetype m = up.indexOf(marker);
        if (m < 0)
            return {};
        // Bare form: in «СТР 1..3ГР2» the blank is skipped and the scan ends at «Г», so the row
        // list is "1..3" and expands to "1,2,3". A marker with no digit, dot or comma after it has
        // no list.
        qsizetype i = m + marker.size();
        while (i < operand.size() && operand.at(i).isSpace())
            ++i;
        const qsizetype start = i;
        while (i < operand.size()) {
            const QChar c = operand.at(i);
            if (!isAsciiDigit(c) && c != QLatin1Char('.') && c != QLatin1Char(','))
                break;
            ++i;
        }
        if (i == start)
            return {};
        list = operand.mid(start, i - start);
    }
    if (!isPlainRowColInner(list))
        return {};
    return expandListSpec(list);
}

QString FormulaParserService::extractRowsFromPart(const QString &operand) const
{
    return _rowsOrCols(operand, kRows);
}

QString FormulaParserService::extractColsFromPart(const QString &operand) const
{
    return _rowsOrCols(operand, kCols);
}

QString FormulaParserService::expandListSpec(const QString &listText) const
{
    // "1,5..3" expands to "1,5,4,3": ranges may run downwards, and order and duplicates are kept.
    // An item that is not a readable range is copied as it stands, without a check that it is a
    // number.
    const QStringView text = QStringView(listText).trimmed();
    QString out;
    qsizetype items = 0;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    bool lastWasRange = false;
    while (pos < n) {
        qsizetype comma = text.indexOf(QLatin1Char(','), pos);
        const bool hasComma = comma >= 0;
        if (!hasComma)
            comma = n;
        const QStringView item = text.mid(pos, comma - pos);
        pos = hasComma ? comma + 1 : n;
        // True only when something follows the comma, so "1," expands to "1" without a dangling
        // separator.
        const bool textRemains = pos < n;
        const qsizetype dots = item.indexOf(QStringLiteral(".."));
        std::optional<qint64> from;
        std::optional<qint64> to;
        if (dots >= 0) {
            from = readInteger(item.left(dots));
            to = readInteger(item.mid(dots + 2));
        }
        if (from && to) {
            // The limit is tested before the loop writes anything, and the span alone first, so
            // the sum stays small. "1..100000" has a span of 99999 and just fits; "1..100001"
            // makes the whole result empty, not shortened.
            const qint64 span = *to >= *from ? *to - *from : *from - *to;
            if (span >= kMaxListItems || items + span + 1 > kMaxListItems)
                return {};
            items += span + 1;
            const qint64 step = *to >= *from ? 1 : -1;
            for (qint64 v = *from;; v += step) {
                out += QString::number(v);
                out += QLatin1Char(',');
                // The end is tested after writing, so "4..4" yields one number and the same loop
                // serves both directions.
                if (v == *to)
                    break;
            }
            lastWasRange = true;
        } else {
            if (++items > kMaxListItems)
                return {};
            out += item;
            if (textRemains)
                out += QLatin1Char(',');
            lastWasRange = false;
        }
    }
    // A range writes a comma after each of its numbers so that another item can follow. When the
    // range comes last, that comma has to go: "1..2" would otherwise end as "1,2,".
    if (lastWasRange && out.endsWith(QLatin1Char(',')))
        out.chop(1);
    return out;
}

bool FormulaParserService::isPlainNumeric(QStringView text) const
{
    if (text.isEmpty())
        return false;
    // A character test, not a number parse: "1.2.3" passes, while "-5" and "1,5" fail and are
    // handled as references.
    for (const QChar c : text) {
        if (!isAsciiDigit(c) && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

QString FormulaParserService::normalizeTableParenthesesToBrackets(const QString &text) const
{
    if (!text.contains(QLatin1Char('(')))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if ((c == kTableChar || c == QChar(u'т')) && i + 1 < n && text.at(i + 1) == QLatin1Char('(')) {
            // The match counts nesting, so «Т(1(2))» becomes «Т[1(2)]» with the inside copied
            // unchanged. If the bracket never closes, the tail is kept as written. «СТР(1)» is
            // untouched because «Р» stands before its bracket.
            const qsizetype close = matchingClosingParen(text, i + 1);
            if (close < 0) {
                out += QStringView(text).mid(i);
                return out;
            }
            out += QStringLiteral("Т[");
            out += QStringView(text).mid(i + 2, close - i - 2);
            out += QLatin1Char(']');
            i = close;
            continue;
        }
        out += c;
    }
    return out;
}

QString FormulaParserService::normalizeRowColBracketForm(const QString &text) const
{
    if (text.isEmpty())
        return text;
    // A list after a marker («ГР3», «СТР1,2..4») is wrapped in "[" "]". A
    // list ends at the first character that is not a digit, a "," or ".."
    // before a digit, so it never reaches the next marker: every list is
    // found in the text as written, and the brackets go in one pass.
    const qsizetype n = text.size();
    struct Span {
        qsizetype from;
        qsizetype to;
    };
    QVarLengthArray<Span, 16> spans;
    // p stands on the «Р» and looks back for «Г» or «СТ». Starting at n - 2 leaves at least one
    // character after it, so reading the list start stays in range; a shorter text skips the loop.
    for (qsizetype p = n - 2; p >= 0; --p) {
        qsizetype listStart = -1;
        const QChar c1 = text.at(p).toUpper();
        if (p >= 1 && c1 == QChar(u'Р') && text.at(p - 1).toUpper() == QChar(u'Г'))
            listStart = p + 1;
        else if (p >= 2 && c1 == QChar(u'Р') && text.at(p - 1).toUpper() == kTableChar
                 && text.at(p - 2).toUpper() == QChar(u'С'))
            listStart = p + 1;
        // A marker already followed by "[" is passed over here, so running the method on its own
        // result changes nothing.
        if (listStart < 0 || !isAsciiDigit(text.at(listStart)))
            continue;
        qsizetype i = listStart;
        // A comma or ".." is taken only with a digit behind it: «СТР1,2..4,ГР3» becomes
        // «СТР[1,2..4],ГР[3]», with the second comma left outside.
        while (i < n) {
            const QChar c = text.at(i);
            if (isAsciiDigit(c)) {
                ++i;
            } else if (c == QLatin1Char(',') && i + 1 < n && isAsciiDigit(text.at(i + 1))) {
                ++i;
            } else if (c == QLatin1Char('.') && i + 2 < n && text.at(i + 1) == QLatin1Char('.')
                       && isAsciiDigit(text.at(i + 2))) {
                i += 2;
            } else {
                break;
            }
        }
        spans.push_back({listStart, i});
    }
    if (spans.isEmpty())
        return text;
    QString out;
    out.reserve(n + 2 * spans.size());
    qsizetype at = 0;
    // The spans were collected from right to left, so walking them backwards copies the text in
    // its own order.
    for (qsizetype k = spans.size() - 1; k >= 0; --k) {
        const Span &s = spans[k];
        out.append(QStringView(text).mid(at, s.from - at));
        out.append(QLatin1Char('['));
        out.append(QStringView(text).mid(s.from, s.to - s.from));
        out.append(QLatin1Char(']'));
        at = s.to;
    }
    out.append(QStringView(text).mid(at));
    return out;
}

ParsedCycleSpec FormulaParserService::parseCycleText(const QString &cycleText) const
{
    const QString t = cycleText.trimmed();
    if (t.isEmpty())
        return ParsedCycleSpec::none();
    const QString up = upperSameLength(t);
    FormulaCycleAxis axis;
    QString rest;
    // «СТР[1..3]» and «СТР1..3» both give the rows axis with "1,2,3". The cuts of 3 and 2 are the
    // marker lengths. A text that starts with neither marker is no cycle.
    if (up.startsWith(kRows)) {
        axis = FormulaCycleAxis::rows;
        rest = t.mid(3);
    } else if (up.startsWith(kCols)) {
        axis = FormulaCycleAxis::cols;
        rest = t.mid(2);
    } else {
        return ParsedCycleSpec::none();
    }
    if (rest.startsWith(QLatin1Char('[')) && rest.endsWith(QLatin1Char(']')) && rest.size() >= 2)
        rest = rest.mid(1, rest.size() - 2);
    // The axis is set even when the list is empty or over the limit, so a known axis does not
    // imply that there are indices.
    return {axis, expandListSpec(rest)};
}

QString FormulaParserService::_processSinglePartWithParams(const QString &operand, FormulaControlType type,
                                                           const QString &formDefault,
                                                           const QString &tableDefault) const
{
    const QString t = operand.trimmed();
    if (t.isEmpty() || isPlainNumeric(t))
        return t;
    // The "(" must match the very last character, which excludes a text like "(1)(2)". The inside
    // is then prepared as an expression of its own with the same defaults.
    if (t.startsWith(QLatin1Char('(')) && matchingClosingParen(t, 0) == t.size() - 1) {
        return QLatin1Char('(') + _prepareNested(t.mid(1, t.size() - 2), type, formDefault, tableDefault)
            + QLatin1Char(')');
    }
    // The control type decides what is inherited: nothing between forms, the form alone between
    // tables, and both form and table within one table.
    switch (type) {
    case FormulaControlType::interForm:
        return t;
    case FormulaControlType::interTable:
        if (!upperSameLength(t).contains(kFormChar) && !formDefault.isEmpty())
            return formDefault + t;
        return t;
    case FormulaControlType::intraTable:
        break;
    }
    // Within one table both defaults are required; if either is empty, the operand stays as
    // written.
    if (formDefault.isEmpty() || tableDefault.isEmpty())
        return t;
    const QString up = upperSameLength(t);
    QString out = t;
    // The table is put in front first and the form in front of that: «СТР[1]» with «Ф1» and
    // "[1000]" becomes «Т[1000]СТР[1]», then «Ф1Т[1000]СТР[1]». The default table may come with or
    // without its «Т».
    if (!up.contains(QStringLiteral("Т[")) && !up.contains(QStringLiteral("Т("))) {
        if (upperSameLength(tableDefault).startsWith(kTableChar))
            out = tableDefault + out;
        else
            out = kTable + tableDefault + out;
    }
    if (!up.contains(kFormChar))
        out = formDefault + out;
    return out;
}

QString FormulaParserService::prepareFormulaForCheck(const QString &expression, FormulaControlType type,
                                                     const QString &formName, const QString &tablePart) const
{
    // Each level of parentheses is prepared on its own: a hostile text of
    // tens of thousands of levels would exhaust the stack. Such a text is
    // malformed; it is returned as it stands and reads as no value later.
    if (size_t(nestingDepth(expression)) > formula_arithmetic::kMaxNesting)
        return expression.trimmed();
    return _prepareNested(expression, type, formName, tablePart);
}

qsizetype FormulaParserService::nestingDepth(QStringView text)
{
    qsizetype depth = 0;
    qsizetype deepest = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('(')) {
            deepest = std::max(deepest, ++depth);
        } else if (c == QLatin1Char(')') && depth > 0) {
            // A ")" with nothing open is ignored; if it lowered the depth, ")((" would count as
            // one level instead of two.
            --depth;
        }
    }
    return deepest;
}

QString FormulaParserService::_prepareNested(const QString &expression, FormulaControlType type,
                                             const QString &formName, const QString &tablePart) const
{
    const QString t = expression.trimmed();
    if (t.isEmpty() || isPlainNumeric(t))
        return t;
    const QStringList parts = splitExpressionByOperators(t);
    if (parts.isEmpty())
        return t;
    // Later operands inherit from the first one before the control. Within one table,
    // «Ф2Т[5]СТР[1]+СТР[2]» turns its second operand into «Ф2Т[5]СТР[2]», whatever form and table
    // the control has.
    const FormulaPartContext first = extractFormAndTableFromPart(parts.first());
    const QString laterForm = first.formToken ? *first.formToken : formName;
    QString laterTable;
    if (first.tableToken)
        laterTable = *first.tableToken;
    else if (type == FormulaControlType::intraTable)
        laterTable = tablePart;
    QString out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (isOperatorToken(part)) {
            out += part;
            continue;
        }
        QString completed;
        if (i == 0)
            completed = _processSinglePartWithParams(
                part, type, formName, type == FormulaControlType::intraTable ? tablePart : QString());
        else
            completed = _processSinglePartWithParams(part, type, laterForm, laterTable);
        out += completed.isEmpty() ? part : completed;
    }
    return out;
}

QString FormulaParserService::applyCycleToFormula(const QString &formula, const QString &cycleText) const
{
    const QString cycle = cycleText.trimmed();
    if (cycle.isEmpty() || formula.isEmpty())
        return formula;
    const QString upCycle = upperSameLength(cycle);
    const QString up = upperSameLength(formula);
    const QString rowsOpen = QStringLiteral("СТР[");
    const QString colsOpen = QStringLiteral("ГР[");
    if (upCycle.startsWith(kRows)) {
        // Only the first row list is replaced, and the cycle goes in as written, marker included
        // and not expanded: «СТР[5..7]» turns «Т[1]СТР[1]ГР[2]» into «Т[1]СТР[5..7]ГР[2]».
        const qsizetype r = up.indexOf(rowsOpen);
        if (r >= 0) {
            const qsizetype close = closingSquareIndex(formula, r + 3);
            if (close < 0)
                return formula;
            return formula.left(r) + cycle + formula.mid(close + 1);
        }
        // With no row list, the cycle is inserted before the columns, which keeps rows ahead of
        // columns. With neither list, the formula is unchanged.
        const qsizetype c = up.indexOf(colsOpen);
        if (c >= 0)
            return formula.left(c) + cycle + formula.mid(c);
        return formula;
    }
    if (upCycle.startsWith(kCols)) {
        const qsizetype c = up.indexOf(colsOpen);
        if (c >= 0) {
            const qsizetype close = closingSquareIndex(formula, c + 2);
            if (close < 0)
                return formula;
            return formula.left(c) + cycle + formula.mid(close + 1);
        }
        // With no column list, the cycle goes right after the row list: «ГР[5]» turns
        // «Т[1]СТР[10]» into «Т[1]СТР[10]ГР[5]».
        const qsizetype r = up.indexOf(rowsOpen);
        if (r >= 0) {
            const qsizetype close = closingSquareIndex(formula, r + 3);
            const qsizetype at = close >= 0 ? close + 1 : r + 4;
            return formula.left(at) + cycle + formula.mid(at);
        }
        return formula;
    }
    return formula;
}

std::optional<ParsedCycleSpec> FormulaParserService::extractCommonCycleFromExpressions(const QString &left,
                                                                                        const QString &right) const
{
    // Constants are skipped; each other operand must name exactly one axis, and all must agree on
    // axis and list. «СТР[1..3]» equals «СТР[1,2,3]» once expanded, but "1,2" and "2,1" differ. A
    // side made of constants alone has no cycle.
    const auto sideCycle = [this](const QString &side) -> std::optional<ParsedCycleSpec> {
        std::optional<ParsedCycleSpec> common;
        for (const QString &element : splitExpressionByOperators(side)) {
            const QString t = element.trimmed();
            if (t.isEmpty() || isOperatorToken(t) || isPlainNumeric(t))
                continue;
            const QString rows = extractRowsFromPart(t);
            const QString cols = extractColsFromPart(t);
            ParsedCycleSpec spec;
            if (!rows.isEmpty() && cols.isEmpty())
                spec = {FormulaCycleAxis::rows, rows};
            else if (!cols.isEmpty() && rows.isEmpty())
                spec = {FormulaCycleAxis::cols, cols};
            else
                return std::nullopt;
            if (!common)
                common = spec;
            else if (!(*common == spec))
                return std::nullopt;
        }
        return common;
    };
    const auto l = sideCycle(left);
    if (!l)
        return std::nullopt;
    const auto r = sideCycle(right);
    if (!r || !(*l == *r))
        return std::nullopt;
    return l;
}

FormulaRowsCols FormulaParserService::extractRowsAndColsFromFormula(const QString &formula,
                                                                    const QString &cycleText) const
{
    if (formula.isEmpty())
        return {};
    const ParsedCycleSpec cycle = parseCycleText(cycleText);
    FormulaRowsCols out;
    // Lists are joined in operand order and duplicates stay: «СТР[1]+СТР[1,2]» gives the rows
    // "1,1,2".
    for (const QString &element : splitExpressionByOperators(formula)) {
        if (element.isEmpty() || isOperatorToken(element))
            continue;
        const QString rows = extractRowsFromPart(element);
        const QString cols = extractColsFromPart(element);
        if (!rows.isEmpty())
            out.rows += (out.rows.isEmpty() ? QString() : QStringLiteral(",")) + rows;
        if (!cols.isEmpty())
            out.cols += (out.cols.isEmpty() ? QString() : QStringLiteral(",")) + cols;
    }
    // The cycle replaces everything collected for its axis, even when its own list is empty; the
    // other axis keeps what the operands gave.
    if (cycle.axis == FormulaCycleAxis::rows)
        out.rows = cycle.indices;
    else if (cycle.axis == FormulaCycleAxis::cols)
        out.cols = cycle.indices;
    return out;
}
