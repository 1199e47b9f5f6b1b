#pragma once

#include "shared/services/config/app_runtime_config.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

// The answer of the storage dialog: the storage to add and its first content.
struct DatabaseStorageDialogResult {
    DatabaseStorageEntry entry; // trimmed title, normalised root
    bool importLegacyYear = false;
    bool operator==(const DatabaseStorageDialogResult &) const = default;
};

// What the settings should hold after the repair dialog.
struct UnavailableStorageRepairResult {
    QList<DatabaseStorageEntry> databases;
    QString activeDatabasePath; // normalised
    bool operator==(const UnavailableStorageRepairResult &) const = default;
};

// Opens a folder picker: parent, caption, start directory; gives the chosen
// folder or an empty text when the picker was closed without one. The
// dialogs take one so that tests can answer in place of the platform's.
using StorageFolderPicker = std::function<QString(QWidget *parent, const QString &caption, const QString &startDirectory)>;

// The platform's folder picker.
StorageFolderPicker platformStorageFolderPicker();

// Runs the picker through ExclusiveFilePickerGuard: an empty text also when
// another picker is already open.
QString pickStorageFolderExclusively(const StorageFolderPicker &picker, QWidget *parent, const QString &caption,
                                     const QString &startDirectory);
