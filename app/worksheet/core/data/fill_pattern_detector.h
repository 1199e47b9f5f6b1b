#pragma once

#include "worksheet/core/data/fill_pattern.h"

#include <vector>

namespace worksheet {

// Finds the series that source cells (in fill order, none for an empty cell)
// continue: a copy, linear numbers, a date step, a text with a counting
// number at its end, or else a repeating cycle. Never fails.
class FillPatternDetector {
public:
    static FillPattern detect(const std::vector<std::optional<Cell>> &sources);
};

} // namespace worksheet
