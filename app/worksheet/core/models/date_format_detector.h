#pragma once

#include "worksheet/core/models/cell_format.h"

#include <optional>

namespace worksheet {

// The first date format of a fixed candidate list whose rendering of the
// value reproduces the typed text (compared in lower case).
class DateFormatDetector {
public:
    static std::optional<CellFormat> detect(const QString &text, const QDateTime &value, bool dayFirst);
};

} // namespace worksheet
