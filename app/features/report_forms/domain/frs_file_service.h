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
};
