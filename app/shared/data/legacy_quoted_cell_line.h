#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The lines of the legacy transfer files: six fields, each in double quotes,
// joined by commas: data, year, form, table, column, row. Nothing is escaped,
// so a field cannot hold a double quote.
struct LegacyQuotedCellFields {
    QString data;
    QString year;
    QString form;
    QString table;
    QString column;
    QString row;
};

// No blanks and no line end.
QString formatLegacyQuotedCellLine(const LegacyQuotedCellFields &fields);

// The six texts in order, or none when the line is not such a line. Blanks
// and a CR around the line are ignored; one comma after the sixth field is
// tolerated; a blank between fields rejects the line.
std::optional<QStringList> parseLegacyQuotedCellLine(const QString &line);
