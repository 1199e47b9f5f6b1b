#pragma once

#include <QString>

// One report level of a year (a row of `sub_reports`).
struct SubReport {
    qint64 id = 0;
    QString title;
    qint64 sort = 0;

    bool operator==(const SubReport &) const = default;
};
