#pragma once

#include "shared/data/form_control_origin.h"
#include "shared/services/formula/formula_normalization_service.h"

#include <QString>
#include <functional>
#include <optional>

// The three formula fields of the edited control after normalisation.
struct NormalizedControlFields {
    QString left;
    QString right;
    QString cycl;

    static NormalizedControlFields fromFormulaFields(const NormalizedFormulaFields &f) { return {f.left, f.right, f.cycle}; }
    bool operator==(const NormalizedControlFields &) const = default;
};

// Brings the edited control into canonical form. For an intra-table control
// with a known form and table it then shapes the result the way such a
// control is typed: without the form and table prefix of every operand, and
// with a row or column block that all operands share moved into the cycle.
class ControlExpressionNormalizer {
public:
    ControlExpressionNormalizer() = default;

    NormalizedControlFields normalizeEditingFields(const QString &cycl, const std::optional<QString> &formName,
                                                   FormControlKind kind, const QString &left, const QString &right,
                                                   const std::optional<QString> &tableName) const;

    // The second pass alone, on an already normalised triple.
    NormalizedControlFields shapeIntraTable(const NormalizedControlFields &fields, const QString &formName,
                                            const QString &tableName) const;

private:
    QStringList formTablePrefixes(const QString &formName, const QString &tableName) const;
    QString stripFormTablePrefix(const QString &side, const QStringList &prefixes) const;
    QString stripAxisBlocksMatchingExpanded(const QString &side, bool rows, const QString &expanded) const;
    QString stripAxisFromExpression(const QString &side, bool rows) const;
    QString stripAxisBlocksWhere(const QString &side, bool rows,
                                 const std::function<bool(const QString &list)> &strips) const;
    std::optional<QString> unifiedAxisListOnSide(const QString &side, bool rows) const;
    static bool sameExpandedIndices(const QString &a, const QString &b);

    FormulaNormalizationService _normalization;
    const FormulaParserService &_parser = FormulaParserService::instance();
};
