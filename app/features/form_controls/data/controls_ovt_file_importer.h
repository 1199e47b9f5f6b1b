#pragma once

#include "features/form_controls/data/controls_import_mode.h"
#include "features/form_controls/data/controls_import_result.h"

#include <QByteArray>
#include <QString>
#include <optional>

class FormControlsRepository;

// Reads a controls exchange file: decodes it, checks every line with the
// syntax check against the year's catalogue, reports the rejected lines in
// "Несогласованные контроли.ovt" and stores the accepted controls in one
// bulk import. Built per import over the store of the current mode.
class ControlsOvtFileImporter {
public:
    static const QString kMismatchedFileName;

    explicit ControlsOvtFileImporter(FormControlsRepository &repository) : _repository(repository) {}

    // The report goes beside the file unless a directory is given.
    ControlsImportResult importFromFile(const QString &path,
                                        const std::optional<QString> &mismatchedReportDirectory = std::nullopt,
                                        ControlsImportMode mode = ControlsImportMode::append);
    ControlsImportResult importFromBytes(const QByteArray &bytes,
                                         const std::optional<QString> &mismatchedReportDirectory,
                                         ControlsImportMode mode);
    // Without a directory no report file is written (the text still comes back).
    ControlsImportResult importFromText(const QString &text, ControlsImportMode mode,
                                        const std::optional<QString> &mismatchedReportDirectory = std::nullopt);

    // Writes the report in Windows-1251, replacing an older one; the path.
    static QString writeMismatchedControlsReport(const QString &directory, const QString &text);
    // The part of the path before its last "/" or "\"; none when there is
    // no separator after the first character.
    static std::optional<QString> mismatchedReportDirectory(const QString &path);

private:
    ControlsImportResult failure(const std::exception &e) const;

    FormControlsRepository &_repository;
};
