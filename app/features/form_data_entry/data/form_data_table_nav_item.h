#pragma once

#include <QString>

// One table of the table navigation list of the fill screen.
struct FormDataTableNavItem {
    qint64 tableId = 0;
    QString formName;
    QString tableName;
    QString tableTitle;

    bool operator==(const FormDataTableNavItem &) const = default;
};
