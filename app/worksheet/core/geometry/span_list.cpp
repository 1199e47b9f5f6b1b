/*
 * Stores each size twice: plainly in _sizes, and summed in _tree, whose nodes count from 1, so
 * span i enters the tree at node i + 1. setSize has to change both and the total together, because
 * sizeAt reads the first and the position look-ups read the others. A bad index throws, while a
 * position outside the spans gives -1.
 */
#include "worksheet/core/geometry/span_list.h"

#include "core/utils/app_error.h"

namespace worksheet {

namespace {

[[noreturn]] void rangeError(int index, int maxIndex)
{
    throw AppError::invalidArgument(QStringLiteral("index"), QStringLiteral("Not in inclusive range 0..%1").arg(maxIndex),
                                    QString::number(index));
}

} // namespace

SpanList::SpanList(int count, const QHash<int, double> &customSizes, double defaultSize)
    : _count(std::max(0, count)), _sizes(size_t(_count), defaultSize), _tree(size_t(_count) + 1, 0.0)
{
    for (auto it = customSizes.cbegin(); it != customSizes.cend(); ++it)
        if (it.key() >= 0 && it.key() < _count)
            _sizes[size_t(it.key())] = it.value();
    // Builds the tree in one pass, each node handing its finished sum to its parent: sizes 10, 20,
    // 30, 40 give nodes 10, 30, 30, 100.
    for (int i = 1; i <= _count; ++i) {
        _tree[size_t(i)] += _sizes[size_t(i - 1)];
        const int j = i + (i & -i);
        if (j <= _count)
            _tree[size_t(j)] += _tree[size_t(i)];
    }
    _totalSize = prefixSum(_count);
    while (_highestBit * 2 <= _count)
        _highestBit *= 2;
}

double SpanList::prefixSum(int k) const
{
    double sum = 0;
    while (k > 0) {
        sum += _tree[size_t(k)];
        // Clears the lowest set bit: for k = 3 the sum takes node 3, then node 2.
        k -= k & -k;
    }
    return sum;
}

double SpanList::sizeAt(int index) const
{
    if (index < 0 || index >= _count)
        rangeError(index, _count - 1);
    return _sizes[size_t(index)];
}

double SpanList::positionAt(int index) const
{
    if (index < 0 || index > _count)
        rangeError(index, _count);
    return prefixSum(index);
}

void SpanList::setSize(int index, double size)
{
    if (index < 0 || index >= _count)
        rangeError(index, _count - 1);
    const double delta = size - _sizes[size_t(index)];
    _sizes[size_t(index)] = size;
    // Adding the lowest set bit visits just the nodes whose sums include this span.
    for (int i = index + 1; i <= _count; i += i & -i)
        _tree[size_t(i)] += delta;
    _totalSize += delta;
}

int SpanList::indexAtPosition(double position) const
{
    if (position < 0 || position >= _totalSize)
        return -1;
    int result = 0;
    double rest = position;
    // Walks down in halving steps, skipping blocks that end at or before the position. With sizes
    // 10, 20, 30, 40 and position 35, step 4 is too far (100), step 2 skips 30 and leaves 5, step
    // 1 is too far, so the result is 2. A position on a border belongs to the later span.
    for (int step = _highestBit; step > 0; step /= 2) {
        const int next = result + step;
        if (next <= _count && _tree[size_t(next)] <= rest) {
            result = next;
            rest -= _tree[size_t(next)];
        }
    }
    // Rounding in the tree could in theory carry past the last span.
    return std::min(result, _count - 1);
}

SpanRange SpanList::getRange(double start, double end) const
{
    int first = indexAtPosition(start);
    if (first == -1)
        first = 0;
    // The small deduction keeps a span that only begins at the end position out of the range. An
    // end past the total falls back to the last span, and an empty list gives (0, -1).
    int last = indexAtPosition(end - 0.001);
    if (last == -1)
        last = _count - 1;
    return SpanRange{first, last};
}

} // namespace worksheet
