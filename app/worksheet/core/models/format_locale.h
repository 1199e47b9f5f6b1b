#pragma once

#include <QString>
#include <QStringList>

namespace worksheet {

// Names and separators of one locale of the format engine's table. Only the
// two separators take part in rendering.
struct FormatLocale {
    QStringList monthNames;
    QStringList monthAbbreviations;
    QStringList dayNames; // Monday first
    QStringList dayAbbreviations;
    QChar decimalSeparator = u'.';
    QChar thousandsSeparator = u',';
    QString currencySymbol;
    bool dayFirst = false;

    // Exact text look-up ("0407", "040C" and "040c"); en-US otherwise.
    static const FormatLocale &fromLcid(QStringView code);
    static const FormatLocale &enUs();
};

} // namespace worksheet
