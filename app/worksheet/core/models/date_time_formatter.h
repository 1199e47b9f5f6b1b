#pragma once

#include "worksheet/core/models/cell_format.h"

namespace worksheet {

// Date-and-time and duration rendering through format codes ("yyyy-mm-dd",
// "h:mm AM/PM", "[h]:mm:ss"). Month and day names are always English.
class DateTimeFormatter {
public:
    static QString formatDateTime(const QDateTime &value, const CellFormat &format);
    static QString formatDuration(Duration value, const CellFormat &format);
};

} // namespace worksheet
