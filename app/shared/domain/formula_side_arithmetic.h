#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// The legacy arithmetic of a control side, shared by the one-table and the
// several-table evaluators. It works on the value text of a side (numbers,
// operators and parentheses) and keeps the legacy quirks stored controls were
// written against: operators apply in four fixed passes "*", "/", "-", "+"
// (so «8/2*2» is 2), every result is rounded to hundredths, a division by
// zero gives 0, and an empty left operand counts as 0.
namespace formula_arithmetic {

// The computed text of a value text: a number written with two decimals, the
// text itself when it has no operator, or some other text when an operand did
// not read as a number (which then reads as no number either). None when the
// text cannot be computed at all: "ВПТ" in it, a ")" without its "(", an
// operator without its right operand, or a result that is not finite.
std::optional<QString> compute(QStringView valueText);

// A computed text read as a number, "," read as "."; none for anything that
// is not a finite decimal number.
std::optional<double> readNumber(QStringView text);

// compute() then readNumber().
std::optional<double> evaluate(QStringView valueText);

// A side's value text built piece by piece by an evaluator. Each value added
// with addOperand is one operand, its sign included, so that a negative cell
// value subtracts or multiplies like any other («5-(-3)», not «5--3»).
class SideValueText {
public:
    struct Token {
        enum class Kind { Operand, Op, Open, Close } kind;
        QString text; // operand text
        QChar symbol; // operator or parenthesis
        bool plain = false;
    };

    // One of "+", "-", "*", "/", "(", ")".
    void addSymbol(QChar symbol);
    void addOperand(const QString &value);
    // The value text as written («12+3*(4-1)»).
    const QString &text() const { return _text; }
    std::optional<QString> compute() const;
    std::optional<double> evaluate() const;

private:
    QString _text;
    std::vector<Token> _tokens;
};

} // namespace formula_arithmetic
