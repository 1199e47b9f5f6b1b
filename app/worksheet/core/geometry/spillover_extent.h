#pragma once

#include <QString>

namespace worksheet {

// The columns a one-line cell text occupies, their total width, and whether
// the cell shows hash marks instead.
struct SpilloverExtent {
    int firstColumn = 0;
    int lastColumn = 0;
    double totalWidth = 0;
    bool showHashes = false;

    bool operator==(const SpilloverExtent &other) const = default;
    QString toString() const
    {
        return QStringLiteral("SpilloverExtent(%1, %2, %3%4)").arg(firstColumn).arg(lastColumn).arg(totalWidth).arg(showHashes ? ", hashes" : "");
    }
};

} // namespace worksheet
