#include "shared/domain/formula_side_arithmetic.h"

#include "core/utils/number_text.h"

#include <cmath>
#include <vector>

namespace formula_arithmetic {
namespace {

using Token = SideValueText::Token;
using Kind = Token::Kind;

bool isOp(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('+');
}

// Operands next to each other (a group written against a number, «2(3)»)
// join as text, as they would in the written value.
void pushOperand(std::vector<Token> &out, const QString &text)
{
    if (!out.empty() && out.back().kind == Kind::Operand)
        out.back().text += text;
    else
        out.push_back({Kind::Operand, text, QChar(), false});
}

std::optional<double> operandValue(const QString &text)
{
    if (text.isEmpty())
        return 0.0;
    return readNumber(text);
}

// A flat run: operands and operators only. Gives its computed text.
std::optional<QString> computeFlat(std::vector<Token> flat)
{
    // Parentheses that never closed are plain characters of their operand.
    std::vector<Token> items;
    for (const Token &t : flat) {
        if (t.kind == Kind::Operand)
            pushOperand(items, t.text);
        else if (t.kind == Kind::Open || t.kind == Kind::Close)
            pushOperand(items, QString(t.symbol));
        else
            items.push_back(t);
    }
    // Normalise to operand, op, operand, …, operand with empty operands.
    std::vector<QString> operands;
    std::vector<Token> ops;
    bool expectOperand = true;
    for (const Token &t : items) {
        if (t.kind == Kind::Operand) {
            operands.push_back(t.text);
            expectOperand = false;
        } else {
            if (expectOperand)
                operands.emplace_back();
            ops.push_back(t);
            expectOperand = true;
        }
    }
    if (expectOperand)
        operands.emplace_back();
    if (ops.empty())
        return operands.front();

    static const QChar passes[] = {QLatin1Char('*'), QLatin1Char('/'), QLatin1Char('-'), QLatin1Char('+')};
    for (const QChar pass : passes) {
        size_t from = 0;
        while (true) {
            size_t i = from;
            while (i < ops.size() && (ops[i].plain || ops[i].symbol != pass))
                ++i;
            if (i >= ops.size())
                break;
            const QString &rightText = operands[i + 1];
            if (rightText.isEmpty())
                return std::nullopt;
            const auto a = operandValue(operands[i]);
            const auto b = operandValue(rightText);
            if (!a || !b) {
                ops[i].plain = true;
                from = i + 1;
                continue;
            }
            double r = 0;
            switch (pass.unicode()) {
            case u'*':
                r = *a * *b;
                break;
            case u'/':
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
            operands[i] = numtext::fixedDecimals(r, 2);
            operands.erase(operands.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(i));
            from = i;
        }
    }
    QString out = operands[0];
    for (size_t i = 0; i < ops.size(); ++i) {
        out += ops[i].symbol;
        out += operands[i + 1];
    }
    return out;
}

std::optional<QString> computeTokens(std::vector<Token> tokens)
{
    while (true) {
        size_t close = 0;
        while (close < tokens.size() && tokens[close].kind != Kind::Close)
            ++close;
        if (close >= tokens.size())
            break;
        std::ptrdiff_t open = static_cast<std::ptrdiff_t>(close) - 1;
        while (open >= 0 && tokens[static_cast<size_t>(open)].kind != Kind::Open)
            --open;
        if (open < 0)
            return std::nullopt;
        std::vector<Token> inner(tokens.begin() + open + 1, tokens.begin() + static_cast<std::ptrdiff_t>(close));
        const auto value = computeFlat(std::move(inner));
        if (!value)
            return std::nullopt;
        std::vector<Token> rebuilt(tokens.begin(), tokens.begin() + open);
        // The group's value is one operand, its sign included.
        pushOperand(rebuilt, *value);
        for (size_t k = close + 1; k < tokens.size(); ++k) {
            if (tokens[k].kind == Kind::Operand)
                pushOperand(rebuilt, tokens[k].text);
            else
                rebuilt.push_back(tokens[k]);
        }
        tokens = std::move(rebuilt);
    }
    return computeFlat(std::move(tokens));
}

Token symbolToken(QChar c)
{
    if (c == QLatin1Char('('))
        return {Kind::Open, {}, c, false};
    if (c == QLatin1Char(')'))
        return {Kind::Close, {}, c, false};
    return {Kind::Op, {}, c, false};
}

} // namespace

std::optional<QString> compute(QStringView valueText)
{
    if (valueText.toString().toUpper().contains(QStringLiteral("ВПТ")))
        return std::nullopt;
    std::vector<Token> tokens;
    QString current;
    bool hasCurrent = false;
    const auto flush = [&] {
        if (hasCurrent) {
            pushOperand(tokens, current);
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
    return computeTokens(std::move(tokens));
}

void SideValueText::addSymbol(QChar symbol)
{
    _text += symbol;
    _tokens.push_back(symbolToken(symbol));
}

void SideValueText::addOperand(const QString &value)
{
    _text += value;
    pushOperand(_tokens, value);
}

std::optional<QString> SideValueText::compute() const
{
    if (_text.toUpper().contains(QStringLiteral("ВПТ")))
        return std::nullopt;
    return computeTokens(_tokens);
}

std::optional<double> SideValueText::evaluate() const
{
    const auto text = compute();
    if (!text)
        return std::nullopt;
    return readNumber(*text);
}

std::optional<double> readNumber(QStringView text)
{
    QString t = text.toString();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const auto v = numtext::parseDecimal(QStringView(t).trimmed());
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

} // namespace formula_arithmetic
