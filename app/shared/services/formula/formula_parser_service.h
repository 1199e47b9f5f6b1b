#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// One parsed operand of a formula.
struct ParsedFormulaReference {
    std::optional<QString> formToken;
    // As the operand wrote it: «Т[1000]» or «Т(1000)».
    std::optional<QString> tableToken;
    // Expanded lists («1,2,3»), empty when none.
    QString rows;
    QString cols;

    bool operator==(const ParsedFormulaReference &) const = default;
};

// The form and table an operand names.
struct FormulaPartContext {
    std::optional<QString> formToken;
    std::optional<QString> tableToken;

    static FormulaPartContext empty() { return {}; }
    bool operator==(const FormulaPartContext &) const = default;
};

enum class FormulaCycleAxis { rows, cols, unknown };

struct ParsedCycleSpec {
    FormulaCycleAxis axis = FormulaCycleAxis::unknown;
    // Expanded list, empty when none.
    QString indices;

    // The value that stands for "no cycle".
    static ParsedCycleSpec none() { return {}; }
    bool operator==(const ParsedCycleSpec &) const = default;
};

struct FormulaRowsCols {
    QString rows;
    QString cols;

    bool operator==(const FormulaRowsCols &) const = default;
};

// Which context an operand inherits from its control.
enum class FormulaControlType { intraTable, interTable, interForm };

// Reads the text language of cell references. Nothing is tokenised ahead of
// time: every operation scans the text it is given, and the legacy rules of
// which occurrence wins and which character ends a token are kept exactly,
// since stored formulas depend on them. Nothing here rejects malformed text;
// what cannot be read is returned unchanged or read as absent.
class FormulaParserService {
public:
    // Lists and ranges of more items than this read as absent: a stored
    // «СТР[1..2000000000]» must neither allocate nor hang.
    static constexpr qsizetype kMaxListItems = 100000;

    static const FormulaParserService &instance();

    QStringList splitExpressionByOperators(const QString &expression) const;
    ParsedFormulaReference parseFormulaOperand(const QString &operand) const;
    FormulaPartContext extractFormAndTableFromPart(const QString &operand) const;
    QString extractRowsFromPart(const QString &operand) const;
    QString extractColsFromPart(const QString &operand) const;
    // Empty when the list holds more than kMaxListItems items.
    QString expandListSpec(const QString &listText) const;
    bool isPlainNumeric(QStringView text) const;
    QString normalizeTableParenthesesToBrackets(const QString &text) const;
    QString normalizeRowColBracketForm(const QString &text) const;
    ParsedCycleSpec parseCycleText(const QString &cycleText) const;
    QString prepareFormulaForCheck(const QString &expression, FormulaControlType type, const QString &formName,
                                   const QString &tablePart) const;
    // The deepest nesting of parentheses in a text.
    static qsizetype nestingDepth(QStringView text);
    QString applyCycleToFormula(const QString &formula, const QString &cycleText) const;
    std::optional<ParsedCycleSpec> extractCommonCycleFromExpressions(const QString &left,
                                                                     const QString &right) const;
    FormulaRowsCols extractRowsAndColsFromFormula(const QString &formula, const QString &cycleText) const;

    // A trimmed token that is "+", "-", "*", "/" or, upper-cased, "X".
    static bool isOperatorToken(QStringView token);
    // Upper case without changing the length, so positions found in it index
    // the original text as well.
    static QString upperSameLength(QStringView text);
    // Index of the ")" matching the "(" at openIndex, nesting counted; -1 when missing.
    static qsizetype matchingClosingParen(QStringView text, qsizetype openIndex);
    // Index of the "]" matching the "[" at openIndex, nesting counted; -1 when missing.
    static qsizetype closingSquareIndex(QStringView text, qsizetype openIndex);

private:
    QString _prepareNested(const QString &expression, FormulaControlType type, const QString &formName,
                           const QString &tablePart) const;
    QString _rowsOrCols(const QString &operand, QStringView marker) const;
    QString _processSinglePartWithParams(const QString &operand, FormulaControlType type, const QString &formDefault,
                                         const QString &tableDefault) const;
};
