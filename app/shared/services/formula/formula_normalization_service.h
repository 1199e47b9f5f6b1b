#pragma once

#include "shared/services/formula/formula_parser_service.h"

#include <QString>

#include <optional>

// Canonical left side, right side and cycle of a control.
struct NormalizedFormulaFields {
    QString left;
    QString right;
    QString cycle;

    bool operator==(const NormalizedFormulaFields &) const = default;
};

// Turns typed formulas and those of legacy files into the one stored form:
// Cyrillic markers, bracketed lists, square table brackets, upper case, no
// blanks. Stateless; create it as a plain value.
class FormulaNormalizationService {
public:
    FormulaNormalizationService() = default;

    QString normalizeLegacyLatinMarkers(const QString &text) const;
    QString normalizeBasicCellFormulaSyntax(const QString &formula) const;
    QString finalizeNormalizedText(const QString &text) const;
    QString collapseExpandedIndexListToSpec(const QString &listText) const;
    QString collapseCycleField(const QString &cycleField) const;
    QString collapseStrGrMarkersInExpression(const QString &expression) const;
    NormalizedFormulaFields normalizeControlTriple(FormulaControlType type, const QString &cycleField,
                                                   const QString &formName, const QString &left,
                                                   const QString &right, const QString &tableName) const;

private:
    QString _basicNormalizeExpr(const QString &formula) const;
    QString _collapseListSpecInner(const QString &list) const;
    QString _collapseAllMarkers(const QString &expression, const QString &marker) const;
    QString _combinePlusSummedSameAxis(const QString &side) const;
    std::optional<QString> _tryMergePlusOperands(const QStringList &operands) const;
    QString _stripAxisFromExpression(const QString &side, bool rows) const;
    bool _cycleMatchesExpanded(const QString &cycle, FormulaCycleAxis axis, const QString &expanded) const;

    const FormulaParserService &_parser = FormulaParserService::instance();
};

// The indicator formula without its note: the text before the first ";",
// trimmed; none gives the empty text.
QString stripFormulaNote(const std::optional<QString> &formula);
