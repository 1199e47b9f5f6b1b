#pragma once

#include "worksheet/core/geometry/span_range.h"

#include <QHash>
#include <vector>

namespace worksheet {

// Sizes of the rows (or the columns) of one grid with a Fenwick tree of
// prefix sums: position and index look-ups and size changes take
// logarithmic time.
class SpanList {
public:
    // Custom sizes outside 0..count-1 are ignored.
    SpanList(int count, const QHash<int, double> &customSizes, double defaultSize);

    int count() const { return _count; }
    double totalSize() const { return _totalSize; }
    // Index 0..count-1; anything else throws AppError (invalid argument).
    double sizeAt(int index) const;
    // Start of a span, 0..count (count gives the total).
    double positionAt(int index) const;
    void setSize(int index, double size);
    // The span holding the position; -1 outside 0 <= position < total.
    int indexAtPosition(double position) const;
    SpanRange getRange(double start, double end) const;

private:
    double prefixSum(int k) const;

    int _count;
    std::vector<double> _sizes;
    std::vector<double> _tree;
    double _totalSize = 0;
    int _highestBit = 1;
};

} // namespace worksheet
