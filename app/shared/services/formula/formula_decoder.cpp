/*
 * Maps control kinds to their wire names and back.
 */
#include "shared/services/formula/formula_decoder.h"

QString formulaDecodeControlKindName(FormulaDecodeControlKind kind)
{
    switch (kind) {
    case FormulaDecodeControlKind::intraTable:
        return QStringLiteral("intraTable");
    case FormulaDecodeControlKind::interTable:
        return QStringLiteral("interTable");
    // Leaves the switch for the final return, which also serves a value outside the enumerators.
    case FormulaDecodeControlKind::direct:
        break;
    }
    return QStringLiteral("direct");
}

std::optional<FormulaDecodeControlKind> formulaDecodeControlKindFromName(const QString &name)
{
    // The comparison is exact, so other letter case or surrounding spaces give none.
    if (name == QLatin1String("direct"))
        return FormulaDecodeControlKind::direct;
    if (name == QLatin1String("intraTable"))
        return FormulaDecodeControlKind::intraTable;
    if (name == QLatin1String("interTable"))
        return FormulaDecodeControlKind::interTable;
    return std::nullopt;
}
