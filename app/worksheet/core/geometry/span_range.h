#pragma once

#include <QString>

namespace worksheet {

// An inclusive pair of span indices; (0, -1) is empty.
struct SpanRange {
    int first = 0;
    int last = -1;

    bool operator==(const SpanRange &other) const = default;
    QString toString() const { return QStringLiteral("SpanRange(%1, %2)").arg(first).arg(last); }
};

} // namespace worksheet
