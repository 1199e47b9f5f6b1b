#pragma once

#include "features/report_forms/data/frs_form_data.h"

#include <QString>

// Reads and writes the form structure file of the legacy reporting program.
// Works on text: callers decode what they read and encode what they write
// (Windows-1251 for files handed to users).
class FrsFileService {
public:
    // Reads the whole file and decodes it (UTF-8, else Windows-1251).
    FrsFormData parseFile(const QString &path) const;
    FrsFormData parseContent(const QString &text, const QString &sourceLabel = QStringLiteral("content")) const;
    // Every line ends with CR LF. Colons are removed and "#" replaced in the
    // fields that cannot hold them, so that the text reads back field for field.
    QString buildFileContent(const FrsFormData &form) const;

    // The cleaning of names and titles on writing.
    static QString cleanField(const QString &text);

    // Header rows and side columns of a table, and any row, column or title
    // index, beyond these bounds make the file a damaged one.
    static constexpr qint64 kMaxFixedLines = 1000;
    static constexpr qint64 kMaxLineIndex = 999999;
    // A title text, table title or form title longer than this is no title:
    // each row and column it names would carry it in the structure hash.
    static constexpr qsizetype kMaxTitleLength = 8000;
    // Throws the format error naming the table and the value out of bounds.
    static void checkExtents(const FrsFormData &form);
};
