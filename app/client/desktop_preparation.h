#pragma once

#include "shared/services/config/app_runtime_config.h"

#include <QString>
#include <functional>
#include <optional>

// What the desktop program has once the process is prepared.
struct DesktopPreparationResult {
    QString applicationRoot;
    AppRuntimeConfig settings;
    // Shown once by the start-up that follows; none when nothing failed.
    std::optional<QString> programApplyNotice;
};

// "Годовой" for the annual report, else "Подотчёт <id>".
QString reportLevelTitleForId(std::optional<qint64> subReportId);

// The active storage's title for the window, "База данных" when blank.
QString storageTitleForWindow(const DatabaseStorageEntry &entry);

// "Приложение запущено (local|online), версия=<v>+<build>, год=…, root=…"
QString desktopStartLogLine(const AppRuntimeConfig &settings, const QString &applicationRoot);

// The file work of the preparation, off the UI thread: resolves the
// application root (the executable's directory unless `applicationRoot` is
// given), loads or creates the settings file, starts the log and writes the
// start line, settles what an earlier program update left (its failure
// becomes the notice) and moves old backup folders into zips. Throws what a
// step throws.
DesktopPreparationResult prepareDesktopProcess(const std::optional<QString> &applicationRoot = std::nullopt);
