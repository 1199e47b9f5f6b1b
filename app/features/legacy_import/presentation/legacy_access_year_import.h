#pragma once

#include "features/legacy_import/domain/access_import_check.h"
#include "features/legacy_import/presentation/legacy_access_year_import_dialog.h"
#include "shared/app/orvanta_session_data.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// What the legacy import asks of the machine; empty members mean the real
// dump tool, checks and dialogs.
struct LegacyAccessYearImportEnvironment {
    std::function<std::optional<QString>(const QString &applicationRoot)> locateTool;
    std::function<QList<AccessImportCheckResult>(const std::optional<QString> &toolPath)> runChecks;
    LegacyAccessYearImportDialog::Environment dialog;
};

// The legacy year import from the year chooser or a new storage: runs the
// environment checks off the UI thread, shows the dialog over view's window
// with the year as proposed target, and, once the user starts the import,
// covers the window with the progress view while the session's
// importLegacyAccessYear runs; ends with a notice of success or failure.
// finished runs once everything is over (also when the dialog was left).
void showLegacyAccessYearImportDialog(QWidget *view, const OrvantaSessionData &session, int year,
                                      std::function<void()> finished = {},
                                      LegacyAccessYearImportEnvironment environment = {});
