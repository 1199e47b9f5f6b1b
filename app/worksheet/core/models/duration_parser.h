#pragma once

#include "worksheet/core/models/cell_value.h"

#include <optional>

namespace worksheet {

// Reads "[-]h:mm" and "[-]h:mm:ss" (hours unlimited, minutes and seconds
// 00..59) as a duration.
class DurationParser {
public:
    static std::optional<Duration> tryParse(QStringView text);
};

} // namespace worksheet
