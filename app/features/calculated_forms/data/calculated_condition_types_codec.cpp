/*
 * Parses the text with exceptions switched off and collects the ids of a JSON array; one element
 * that isn't a number rejects the whole list.
 */
#include "features/calculated_forms/data/calculated_condition_types_codec.h"
#include "shared/data/json.h"

#include <cmath>

std::optional<QList<qint64>> calculatedConditionTypeIdsFromJsonText(const QString &text)
{
    const Json parsed = Json::parse(text.toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return std::nullopt;
    QList<qint64> ids;
    for (const Json &e : parsed) {
        if (!e.is_number())
            return std::nullopt;
        // A real such as 5.9 gives 5, and -2.7 gives -2.
        ids.append(e.is_number_integer() ? e.get<qint64>() : qint64(std::trunc(e.get<double>())));
    }
    return ids;
}
