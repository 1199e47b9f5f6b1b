#include "features/summary_reports/domain/summary_exchange_value_text.h"

#include "core/utils/number_text.h"

#include <cmath>

QString summaryExchangeValueText(double value)
{
    if (!(std::fabs(value) >= 1e-12))
        return QStringLiteral("0");
    // The grid's shortest text follows the same layout: plain from 1e-6 up
    // to 1e21, exponent outside, whole numbers of 64 bits with their own
    // digits.
    return numtext::gridShortest(value);
}
