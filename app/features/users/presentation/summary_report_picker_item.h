#pragma once

#include <QString>

// A summary report offered for assignment to a user.
struct SummaryReportPickerItem {
    qint64 id = 0;
    QString title;

    bool operator==(const SummaryReportPickerItem &) const = default;
};
