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

// Deeper nesting of parentheses than this reads as a malformed formula (no
// stored control comes near it; hostile texts would only cost time).
inline constexpr size_t kMaxNesting = 1000;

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
        // The operand's reading as a number, once known.
        bool read = false;
        std::optional<double> number;
        // When 0 or more, the text is still to be written from the number
        // with that many decimals (most operands are never shown).
        int lazyDecimals = -1;
    };

    void reserve(size_t tokens) { _tokens.reserve(tokens); }
    // One of "+", "-", "*", "/", "(", ")".
    void addSymbol(QChar symbol);
    void addOperand(const QString &value);
    // A number already rounded to the given decimals (a cell sum): one
    // operand written with exactly that many decimals.
    void addNumber(double rounded, int decimals);
    // The value text as written («12+3*(4-1)»).
    QString text() const;
    std::optional<QString> compute() const;
    std::optional<double> evaluate() const;

private:
    std::vector<Token> _tokens;
    bool _holdsVpt = false;
};

} // namespace formula_arithmetic
