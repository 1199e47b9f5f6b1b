#pragma once

#include "worksheet/core/models/cell_format.h"

#include <optional>

namespace worksheet {

// The first of "[h]:mm:ss", "[h]:mm", "[m]:ss" that reproduces the text.
class DurationFormatDetector {
public:
    static std::optional<CellFormat> detect(const QString &text, Duration value);
};

} // namespace worksheet
