#pragma once

#include <QString>

// One report form as the type-forms picker lists it.
struct MedicalTypeFormListItem {
    qint64 id = 0;
    QString formName;
    QString title;
    qint64 sort = 0;

    bool operator==(const MedicalTypeFormListItem &) const = default;
};
