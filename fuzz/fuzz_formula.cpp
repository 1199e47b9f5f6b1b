// Formula texts of controls and calculated forms, as stored by users or
// brought in by exchange files, through every reading of the parser.
#include "shared/services/formula/formula_parser_service.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first line is the formula, the second a cycle: both come from the same file.
    const qsizetype cut = text.indexOf(QLatin1Char('\n'));
    const QString formula = cut < 0 ? text : text.left(cut);
    const QString cycle = cut < 0 ? QString() : text.mid(cut + 1);
    const FormulaParserService &parser = FormulaParserService::instance();
    for (const QString &part : parser.splitExpressionByOperators(formula)) {
        (void)parser.parseFormulaOperand(part);
        (void)parser.extractFormAndTableFromPart(part);
        (void)parser.extractRowsFromPart(part);
        (void)parser.extractColsFromPart(part);
    }
    (void)parser.expandListSpec(formula);
    (void)parser.normalizeTableParenthesesToBrackets(formula);
    (void)parser.normalizeRowColBracketForm(formula);
    (void)parser.parseCycleText(cycle);
    (void)parser.applyCycleToFormula(formula, cycle);
    (void)parser.extractCommonCycleFromExpressions(formula, cycle);
    (void)parser.extractRowsAndColsFromFormula(formula, cycle);
    for (const FormulaControlType type :
         {FormulaControlType::intraTable, FormulaControlType::interTable, FormulaControlType::interForm})
        (void)parser.prepareFormulaForCheck(formula, type, QStringLiteral("Ф1"), QStringLiteral("Т[1000]"));
    return 0;
}
