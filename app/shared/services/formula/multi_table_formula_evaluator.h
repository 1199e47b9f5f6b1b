#pragma once

#include "shared/services/formula/formula_normalization_service.h"
#include "shared/services/formula/formula_parser_service.h"
#include "shared/services/formula/table_formula_bundle.h"

#include <QString>

#include <optional>

// What one evaluation reads: the loaded bundles and the control's defaults.
struct MultiTableEvalContext {
    const TableFormulaBundleMap *bundles = nullptr;
    // The control's form, trimmed and upper-cased.
    QString defaultForm;
    // The table key of the control's table.
    QString defaultTableKey;

    // The bundle an operand reads, or none.
    const TableFormulaBundle *pickBundle(const QString &formToken, const QString &tableText) const;
};

// Computes one side of a formula whose operands may name other tables and
// forms: the sides of inter-table and inter-form controls and the formula
// cells of indicators. The caller expands cycles and tests relations; the
// side must be prepared (context put in, «Т[…]», upper case, no blanks).
class MultiTableFormulaEvaluator {
public:
    MultiTableFormulaEvaluator() = default;

    static MultiTableEvalContext buildContext(const TableFormulaBundleMap &bundles, const QString &defaultFormName,
                                              const QString &defaultTableName);

    // The side's value, or none when it cannot be computed.
    std::optional<double> evaluatePreparedSide(const QString &side, const QString &cycleItem,
                                               const MultiTableEvalContext &context) const;
    // The side's value text, or none when a reference cannot be read.
    std::optional<QString> substitutePreparedSide(const TableFormulaBundleMap &bundles, const QString &cycleItem,
                                                  const QString &defaultFormName, const QString &defaultTableName,
                                                  const QString &side) const;
    // The computed text; empty for an empty text; none for "ВПТ" or a text
    // that cannot be computed.
    std::optional<QString> reduceArithmeticExpression(const QString &valueText) const;

    // «(1000)», «[1000]», «([1000])» give «1000»; «[(1000)]» gives «(1000)».
    static QString normalizeTableKeyForBundle(const QString &tableName);

private:
    struct Substituted;
    std::optional<Substituted> _substituteValues(const QString &side, const QString &cycleItem,
                                                 const MultiTableEvalContext &context) const;
    struct PieceValue;
    PieceValue _getValue(const QString &piece, const QString &cycleItem, const MultiTableEvalContext &context) const;

    const FormulaParserService &_parser = FormulaParserService::instance();
    FormulaNormalizationService _normalizer;
};
