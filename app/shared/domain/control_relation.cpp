/*
 * Decides whether a control line fails and formats the numbers shown for it.
 */
#include "shared/domain/control_relation.h"

#include "core/utils/number_text.h"

#include <cmath>

bool controlRelationFails(const QString &relation, double left, double right)
{
    // This must come before the comparisons: with NaN the difference is NaN too, and the "=" test
    // below would count the line as passed.
    if (std::isnan(left) || std::isnan(right))
        return true;
    const QString r = relation.trimmed();
    const double diff = std::fabs(left - right);
    if (r == QLatin1String("="))
        return diff > 1e-9;
    if (r == QLatin1String("<>"))
        return diff <= 1e-9;
    // The four ordering relations compare exactly; the 1e-9 tolerance applies only to "=" and
    // "<>".
    if (r == QLatin1String(">"))
        return !(left > right);
    if (r == QLatin1String(">="))
        return !(left >= right);
    if (r == QLatin1String("<"))
        return !(left < right);
    if (r == QLatin1String("<="))
        return !(left <= right);
    return true;
}

QString formatControlNumber(bool floatType, double value)
{
    if (!floatType)
        return numtext::fixedDecimals(value, 0);
    QString text = numtext::fixedDecimals(value, 2);
    if (text.endsWith(QLatin1String(".00")))
        text.chop(3);
    return text;
}
