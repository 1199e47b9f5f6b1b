#pragma once

#include <QString>

namespace worksheet {

// Rows frozen at the top and columns frozen at the left (0 = none).
struct FreezeConfig {
    int frozenRows = 0;
    int frozenColumns = 0;

    bool operator==(const FreezeConfig &other) const = default;
    QString toString() const
    {
        return QStringLiteral("FreezeConfig(frozenRows: %1, frozenColumns: %2)").arg(frozenRows).arg(frozenColumns);
    }
};

} // namespace worksheet
