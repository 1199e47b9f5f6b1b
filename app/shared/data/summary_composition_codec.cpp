/*
 * Turns a stored JSON array into ids, all or nothing: one unusable element empties the whole
 * result.
 */
#include "shared/data/summary_composition_codec.h"
#include "shared/data/json.h"

#include <cmath>

QList<qint64> parseIncludeAdministrationJson(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    const Json parsed = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return {};
    QList<qint64> ids;
    for (const Json &e : parsed) {
        // Order and duplicates are kept: [3, 4.9, -4.9] gives 3, 4, -4, while [3, "4"] gives
        // nothing.
        if (e.is_number_integer())
            ids.append(e.get<qint64>());
        else if (e.is_number_float() && std::isfinite(e.get<double>()))
            ids.append(qint64(std::trunc(e.get<double>())));
        else
            return {};
    }
    return ids;
}
