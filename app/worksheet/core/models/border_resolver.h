#pragma once

#include "worksheet/core/models/cell_style.h"

namespace worksheet {

// Which of two sides meeting on one edge is drawn. first is the side of the
// cell above or to the left, second that of the cell below or to the right.
class BorderResolver {
public:
    static const BorderStyle &resolve(const BorderStyle &first, const BorderStyle &second)
    {
        const bool firstAbsent = first.lineStyle == BorderLineStyle::none || first.width == 0;
        if (firstAbsent)
            return second;
        if (second.lineStyle == BorderLineStyle::none || second.width == 0)
            return first;
        if (first.lineStyle != second.lineStyle)
            return int(first.lineStyle) > int(second.lineStyle) ? first : second;
        return first.width > second.width ? first : second;
    }
};

} // namespace worksheet
