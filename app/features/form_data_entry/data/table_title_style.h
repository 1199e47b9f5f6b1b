#pragma once

#include <QString>

// What the title editors of the table fill screen store for one title cell.
struct TableTitleStyle {
    QString text;
    QString alignHorizontal = QStringLiteral("L");
    QString alignVertical = QStringLiteral("T");
    QString fontName;
    qint64 fontSize = 10;
    bool fontBold = false;
    bool fontItalic = false;
    qint64 orientation = 0;
    qint64 indent = 0;

    bool operator==(const TableTitleStyle &) const = default;
};
