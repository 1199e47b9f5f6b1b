/*
 * Computes the arithmetic of one side of a formula, given either as plain text or as tokens
 * gathered by SideValueText. Both ways end in computeTokens(), which resolves parentheses and
 * passes each run without groups to computeFlat(). Every arithmetic step is rounded to two
 * decimals and its result stays a number until its text is needed. No result means the formula is
 * malformed, overflows or holds "ВПТ"; an operand that can't be read instead leaves a text that
 * reads as no number. Computing works on copies of the tokens, so a SideValueText can be computed
 * repeatedly and extended afterwards.
 */
#include "shared/domain/formula_side_arithmetic.h"

#include "core/utils/number_text.h"

#include <array>
#include <cmath>
#include <vector>

namespace formula_arithmetic {
namespace {

using Token = SideValueText::Token;
using Kind = Token::Kind;

const QString kVpt = QStringLiteral("ВПТ");

bool holdsVpt(QStringView text);
Token symbolToken(QChar c);

bool isOp(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('+');
}

Token operandToken(const QString &text)
{
    Token t{Kind::Operand, text, QChar(), false, std::nullopt, -1};
    return t;
}

// The number arrives already rounded to `decimals`: arithmetic uses it directly, while the text is
// formatted from it later, and the two have to agree.
Token numberToken(double rounded, int decimals)
{
    Token t{Kind::Operand, QString(), QChar(), true, rounded, decimals};
    return t;
}

// lazyDecimals of 0 or more means the text is still to be written from number, which must be set;
// -1 means text is current.
void materialise(Token &t)
{
    if (t.lazyDecimals >= 0) {
        t.text = numtext::fixedDecimals(*t.number, t.lazyDecimals);
        t.lazyDecimals = -1;
    }
}

const QString &textOf(Token &t)
{
    materialise(t);
    return t.text;
}

bool isEmptyOperand(const Token &t)
{
    // A number whose text is not written yet also has an empty text, so the text alone can't tell.
    return t.lazyDecimals < 0 && t.text.isEmpty();
}

// Operands next to each other (a group written against a number, «2(3)»)
// join as text, as they would in the written value.
void pushOperand(std::vector<Token> &out, Token operand)
{
    // The left text must be written before its number is reset, or the value is lost. In «2(1+2)»
    // the group gives 3.00, and the joined operand is "23.00".
    if (!out.empty() && out.back().kind == Kind::Operand) {
        materialise(out.back());
        out.back().text += textOf(operand);
        out.back().read = false;
        out.back().number.reset();
        if (holdsVpt(out.back().text))
            out.back().text = kVpt; // reads as no number, as the written text would
    } else {
        out.push_back(std::move(operand));
    }
}

std::optional<double> numberOf(Token &t)
{
    if (!t.read) {
        // An empty operand counts as 0, which makes a leading minus work: "-5" is computed as 0 -
        // 5. Empty right operands are refused in computeFlat() before they get here.
        t.number = t.text.isEmpty() ? std::optional<double>(0.0) : readNumber(t.text);
        t.read = true;
    }
    return t.number;
}

struct FlatOp {
    QChar symbol;
    bool plain = false;
};

// A flat run: operands and operators only. Gives its computed operand.
std::optional<Token> computeFlat(const Token *first, const Token *last)
{
    // Normalise to operand, op, operand, …, operand with empty operands;
    // parentheses that never closed are plain characters of their operand.
    std::vector<Token> operands;
    // There is always one more operand than operators: ops[i] stands between operands[i] and
    // operands[i + 1]. The empty operands added below keep this true for a leading, trailing or
    // doubled operator.
    std::vector<FlatOp> ops;
    operands.reserve(static_cast<size_t>(last - first) / 2 + 2);
    bool expectOperand = true;
    for (const Token *t = first; t != last; ++t) {
        if (t->kind == Kind::Op) {
            if (expectOperand)
                operands.push_back(operandToken(QString()));
            ops.push_back({t->symbol, false});
            expectOperand = true;
            continue;
        }
        Token piece = t->kind == Kind::Operand ? *t : operandToken(QString(t->symbol));
        if (expectOperand)
            operands.push_back(std::move(piece));
        else
            pushOperand(operands, std::move(piece));
        expectOperand = false;
    }
    if (expectOperand)
        operands.push_back(operandToken(QString()));
    if (ops.empty())
        return std::move(operands.front());

    // Each operator has a pass of its own, so every multiplication is done before any division:
    // "8/2*4" computes 2*4 first and gives 1.00.
    static const std::array<QChar, 4> passes = {QLatin1Char('*'), QLatin1Char('/'), QLatin1Char('-'),
                                                QLatin1Char('+')};
    for (const QChar pass : passes) {
        size_t from = 0;
        while (true) {
            size_t i = from;
            while (i < ops.size() && (ops[i].plain || ops[i].symbol != pass))
                ++i;
            if (i >= ops.size())
                break;
            // A missing right operand makes the whole formula malformed: "5-" and "2*-3" both end
            // here.
            if (isEmptyOperand(operands[i + 1]))
                return std::nullopt;
            const auto a = numberOf(operands[i]);
            const auto b = numberOf(operands[i + 1]);
            if (!a || !b) {
                // Left in the text as a plain character; the final text
                // then reads as no number.
                ops[i].plain = true;
                // The search goes on behind the skipped operator, so the rest is still computed:
                // "x+2+3" becomes "x+5.00".
                from = i + 1;
                continue;
            }
            double r = 0;
            switch (pass.unicode()) {
            case u'*':
                r = *a * *b;
                break;
            case u'/':
                // Division by zero gives 0 and not a failure.
                r = *b == 0 ? 0.0 : *a / *b;
                break;
            case u'-':
                r = *a - *b;
                break;
            default:
                r = *a + *b;
                break;
            }
            if (!std::isfinite(r))
                return std::nullopt;
            // Rounding at each step shows in the total: "2/3+2/3" is 0.67 + 0.67 = 1.34, not 1.33.
            operands[i] = numberToken(numtext::roundHalfAwayFromZero(r, 2), 2);
            operands.erase(operands.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(i));
            // The next operator has moved to position i and its left operand is the new result, so
            // equal operators run left to right: "10-3-2" gives 5.00.
            from = i;
        }
    }
    Token out = std::move(operands[0]);
    if (ops.empty())
        return out;
    // Operators are left only where an operand could not be read. The pieces are joined back into
    // text, and the cached number is dropped because it belonged to the first operand alone.
    materialise(out);
    for (size_t i = 0; i < ops.size(); ++i) {
        out.text += ops[i].symbol;
        out.text += textOf(operands[i + 1]);
    }
    out.read = false;
    out.number.reset();
    return out;
}

// Groups are computed innermost first, left to right, in one pass over the
// tokens: an open parenthesis starts a run of its own, a closing one computes
// that run and hands its value to the run outside as one operand. A
// parenthesis that never closes stays a plain character of the final run.
std::optional<Token> computeTokens(const std::vector<Token> &input)
{
    // runs.front() is the text outside all groups and runs.back() the innermost open one. In
    // "2*(1+3)" the closing parenthesis computes 1+3, drops that run and appends 4.00 after "2*".
    // The outer run counts too, so up to kMaxNesting groups can be open at once.
    std::vector<std::vector<Token>> runs(1);
    for (const Token &t : input) {
        if (t.kind == Kind::Open) {
            if (runs.size() > kMaxNesting)
                return std::nullopt; // read as a malformed formula
            runs.emplace_back();
            continue;
        }
        if (t.kind == Kind::Close) {
            // A closing parenthesis with no group open is malformed, unlike an unclosed opening
            // one.
            if (runs.size() < 2)
                return std::nullopt;
            auto value = computeFlat(runs.back().data(), runs.back().data() + runs.back().size());
            if (!value)
                return std::nullopt;
            runs.pop_back();
            pushOperand(runs.back(), std::move(*value));
            continue;
        }
        // Operands go through pushOperand() again because one may follow a group just closed, as
        // in "(3)2", and must join its value.
        if (t.kind == Kind::Operand)
            pushOperand(runs.back(), t);
        else
            runs.back().push_back(t);
    }
    std::vector<Token> tokens = std::move(runs.front());
    // Each run after the first was begun by a parenthesis that never closed; it is put back here
    // so that the final text still shows it.
    for (size_t i = 1; i < runs.size(); ++i) {
        tokens.push_back(symbolToken(QLatin1Char('(')));
        for (Token &t : runs[i])
            tokens.push_back(std::move(t));
    }
    return computeFlat(tokens.data(), tokens.data() + tokens.size());
}

Token symbolToken(QChar c)
{
    const Kind kind = c == QLatin1Char('(') ? Kind::Open : (c == QLatin1Char(')') ? Kind::Close : Kind::Op);
    return Token{kind, QString(), c, false, std::nullopt, -1};
}

bool holdsVpt(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + 2 < n; ++i) {
        const char16_t c = text[i].unicode();
        // Checking the first letter spares the case-insensitive comparison at nearly every
        // position.
        if (c != u'В' && c != u'в')
            continue;
        if (text.mid(i, 3).compare(kVpt, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> compute(QStringView valueText)
{
    if (valueText.contains(kVpt, Qt::CaseInsensitive))
        return std::nullopt;
    std::vector<Token> tokens;
    QString current;
    bool hasCurrent = false;
    // Consecutive operators add no empty operand here; computeFlat() supplies the missing ones.
    const auto flush = [&] {
        if (hasCurrent) {
            pushOperand(tokens, operandToken(current));
            current.clear();
            hasCurrent = false;
        }
    };
    for (const QChar c : valueText) {
        if (isOp(c) || c == QLatin1Char('(') || c == QLatin1Char(')')) {
            flush();
            tokens.push_back(symbolToken(c));
        } else {
            current += c;
            hasCurrent = true;
        }
    }
    flush();
    auto result = computeTokens(tokens);
    if (!result)
        return std::nullopt;
    return textOf(*result);
}

std::optional<double> readNumber(QStringView text)
{
    std::optional<double> v;
    if (text.contains(QLatin1Char(','))) {
        QString t = text.toString();
        // A decimal comma is read as a point, so "1,5" is 1.5; the text is copied only when it
        // holds a comma.
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        v = numtext::parseDecimal(QStringView(t).trimmed());
    } else {
        v = numtext::parseDecimal(text.trimmed());
    }
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

std::optional<double> evaluate(QStringView valueText)
{
    const auto text = compute(valueText);
    if (!text)
        return std::nullopt;
    return readNumber(*text);
}

void SideValueText::addSymbol(QChar symbol)
{
    _tokens.push_back(symbolToken(symbol));
}

QString SideValueText::text() const
{
    QString out;
    for (const Token &t : _tokens) {
        if (t.kind != Kind::Operand)
            out += t.symbol;
        else if (t.lazyDecimals >= 0)
            out += numtext::fixedDecimals(*t.number, t.lazyDecimals);
        else
            out += t.text;
    }
    return out;
}

// The value becomes a single operand and is not split at operators, so a sign inside it stays part
// of the number. compute() on plain text splits at every sign.
void SideValueText::addOperand(const QString &value)
{
    // Operands meet only across symbols, or as one text when two are
    // adjacent, which pushOperand checks again.
    _holdsVpt = _holdsVpt || holdsVpt(value);
    const bool merges = !_tokens.empty() && _tokens.back().kind == Kind::Operand;
    pushOperand(_tokens, operandToken(value));
    // Joining may complete the word across two values, such as "В" and "ПТ". pushOperand() then
    // replaces the whole text with kVpt, so comparing for equality is enough.
    if (merges)
        _holdsVpt = _holdsVpt || _tokens.back().text == kVpt;
}

void SideValueText::addNumber(double rounded, int decimals)
{
    const bool merges = !_tokens.empty() && _tokens.back().kind == Kind::Operand;
    pushOperand(_tokens, numberToken(rounded, decimals));
    if (merges)
        _holdsVpt = _holdsVpt || _tokens.back().text == kVpt;
}

std::optional<QString> SideValueText::compute() const
{
    if (_holdsVpt)
        return std::nullopt;
    auto result = computeTokens(_tokens);
    if (!result)
        return std::nullopt;
    return textOf(*result);
}

std::optional<double> SideValueText::evaluate() const
{
    if (_holdsVpt)
        return std::nullopt;
    // A lone token from addNumber() already has its value, so nothing is computed or formatted.
    // Tokens from addOperand() are stored unread and take the longer way.
    if (_tokens.size() == 1 && _tokens.front().kind == Kind::Operand && _tokens.front().read)
        return _tokens.front().number;
    auto result = computeTokens(_tokens);
    if (!result)
        return std::nullopt;
    // A computed result carries its number, which spares writing it as text and reading it back.
    if (result->read)
        return result->number;
    return readNumber(result->text);
}

} // namespace formula_arithmetic
