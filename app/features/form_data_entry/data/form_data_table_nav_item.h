#pragma once

#include <QString>

// One table of the table navigation list of the fill screen.
struct FormDataTableNavItem {
    qint64 tableId = 0;
    QString formName;
    QString tableName;
    QString tableTitle;

    // The entry as the navigation menu's tooltip shows it.
    QString menuTooltipLabel() const { return formName + QStringLiteral(" - ") + tableName + QLatin1Char(' ') + tableTitle; }

    bool operator==(const FormDataTableNavItem &) const = default;
};
