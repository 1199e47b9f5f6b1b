/*
 * Formats a change event as its kind followed by its payload in parentheses.
 */
#include "worksheet/core/data/data_change_event.h"

namespace worksheet {

QString DataChangeEvent::toString() const
{
    // Indexed by the enum's value, so the order must match DataChangeType exactly.
    static const char *const names[] = {"cellValue",      "cellStyle",     "cellFormat", "range",   "rowInserted", "rowDeleted",
                                        "columnInserted", "columnDeleted", "merge",      "unmerge", "reset"};
    QString payload;
    // The first payload present is printed; a reset has none and gives "DataChangeEvent.reset()".
    if (cell)
        payload = cell->toString();
    else if (range)
        payload = range->toString();
    else if (row)
        payload = QString::number(*row);
    else if (column)
        payload = QString::number(*column);
    return QStringLiteral("DataChangeEvent.") + QLatin1StringView(names[int(type)]) + u'(' + payload + u')';
}

} // namespace worksheet
