#pragma once

#include <QString>

#include <optional>

// Finding the formula reference (or operand) under the text cursor of a
// formula field, for the decode panel. References begin with the Cyrillic
// letter "Ф" in either case.
namespace formula_cursor {

std::optional<QString> extractFormulaReferenceAtCursor(const QString &text, int cursor);
std::optional<QString> extractFormulaOperandAtCursor(const QString &text, int cursor);
// "т(" (Cyrillic, either case) becomes "Т[" and the next ")" becomes "]".
QString normalizeTableParensInRef(const QString &reference);

// The scan's pieces, exposed for their own tests.
int referenceEndInclusive(const QString &text, const QString &upper, int start);
bool startsCompareOperator(const QString &text, int i);
bool startsLogicOperator(const QString &upper, int i);
bool isMathSeparator(const QString &text, int i, int start);

} // namespace formula_cursor
