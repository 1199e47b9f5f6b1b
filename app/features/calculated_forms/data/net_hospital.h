#pragma once

#include <QList>
#include <QMap>

// One organisation taking part in a calculated-form run.
struct NetHospital {
    qint64 id = 0;
    qint64 medicalType = 0; // 0 when the organisation row is missing
    bool country = false;   // in a rural area

    bool operator==(const NetHospital &) const = default;
};

// The contributing organisations of one calculated cell, in participant
// order, with each one's own value.
struct NetCellBreakdown {
    QList<qint64> hospitalIds;
    QMap<qint64, double> valueByHospital;

    bool operator==(const NetCellBreakdown &) const = default;
};
