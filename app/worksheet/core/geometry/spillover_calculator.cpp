/*
 * Decides whether a text fits its cell, is replaced by hash marks or runs on over neighbour
 * columns. The checks go in that order, so a text that fits never shows hashes and a hashed cell
 * never spills. Spilling takes whole columns from a budget of missing width until it is used up,
 * the grid ends or a cell with a value or a merge blocks the way. The layout is read only while
 * spilling and must be set for that.
 */
#include "worksheet/core/geometry/spillover_calculator.h"

#include <algorithm>

namespace worksheet {

namespace {

constexpr double kInset = 4;

// Missing data or a missing registry blocks nothing.
bool canSpillInto(const SpilloverCalculator::Input &in, int column)
{
    const CellCoordinate cell(in.row, column);
    if (in.data && in.data->hasValue(cell))
        return false;
    return !(in.mergedCells && in.mergedCells->isMerged(cell));
}

} // namespace

SpilloverExtent SpilloverCalculator::compute(const Input &in)
{
    const double indent = std::max(0.0, in.indent);
    // A cell 100 wide without indent leaves 92, so a text of 150 has an excess of 58.
    const double room = in.cellWidth - (kInset + indent) - kInset;
    const SpilloverExtent own{in.column, in.column, in.cellWidth, false};
    if (in.textWidth <= room)
        return own;
    const bool hashable = in.valueType == CellValueType::number || in.valueType == CellValueType::boolean
                          || in.valueType == CellValueType::date || in.valueType == CellValueType::duration;
    // With the flag off, these types spill just as text does.
    if (in.showOverflowHashes && hashable)
        return SpilloverExtent{in.column, in.column, in.cellWidth, true};

    // Spilling starts from the outer columns of the cell's region, since cellWidth already covers
    // all of it.
    int spanFirst = in.column;
    int spanLast = in.column;
    if (in.mergedCells) {
        if (const MergeRegion *region = in.mergedCells->findRegion(CellCoordinate(in.row, in.column))) {
            spanFirst = region->range.startColumn;
            spanLast = region->range.endColumn;
        }
    }
    const double excess = in.textWidth - room;
    double added = 0;
    int first = spanFirst;
    int last = spanLast;
    bool grew = false;

    // Budget and open flag belong to the caller, one pair per side. The last column may push the
    // budget below zero, which ends that side at the next call.
    auto growRight = [&](double &budget, bool &open) {
        const int column = last + 1;
        if (!open || budget <= 0 || column > in.lastColumn)
            return false;
        if (!canSpillInto(in, column)) {
            open = false;
            return false;
        }
        const double width = in.layout->getColumnWidth(column);
        added += width;
        budget -= width;
        last = column;
        return true;
    };
    auto growLeft = [&](double &budget, bool &open) {
        const int column = first - 1;
        if (!open || budget <= 0 || column < 0)
            return false;
        if (!canSpillInto(in, column)) {
            open = false;
            return false;
        }
        const double width = in.layout->getColumnWidth(column);
        added += width;
        budget -= width;
        first = column;
        return true;
    };

    switch (in.alignment) {
    case CellTextAlignment::left: {
        double budget = excess;
        bool open = true;
        while (growRight(budget, open))
            grew = true;
        break;
    }
    case CellTextAlignment::right: {
        double budget = excess;
        bool open = true;
        while (growLeft(budget, open))
            grew = true;
        break;
    }
    case CellTextAlignment::center: {
        // Each side gets half, and a blocked side's rest is not passed to the other. An excess of
        // 58 gives 29 each, so with columns of 40 one is added per side and the total grows from
        // 100 to 180.
        double rightBudget = excess / 2;
        double leftBudget = excess / 2;
        bool rightOpen = true;
        bool leftOpen = true;
        for (;;) {
            const bool right = growRight(rightBudget, rightOpen);
            const bool left = growLeft(leftBudget, leftOpen);
            if (!right && !left)
                break;
            grew = true;
        }
        break;
    }
    }
    if (!grew)
        return own;
    return SpilloverExtent{first, last, in.cellWidth + added, false};
}

} // namespace worksheet
