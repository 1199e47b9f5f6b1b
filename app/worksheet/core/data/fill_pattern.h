#pragma once

#include "worksheet/core/models/cell.h"

#include <functional>
#include <optional>

namespace worksheet {

// A rule giving the cell for any position of a fill series: positions
// 0..n-1 reproduce the n source cells, n is the first cell beyond them.
// A generator answering none leaves the target cell untouched.
class FillPattern {
public:
    using Generator = std::function<std::optional<Cell>(int position)>;

    explicit FillPattern(Generator generator) : _generator(std::move(generator)) {}
    std::optional<Cell> generate(int position) const { return _generator(position); }

private:
    Generator _generator;
};

} // namespace worksheet
