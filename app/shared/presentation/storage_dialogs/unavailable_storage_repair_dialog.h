#pragma once

#include "shared/presentation/storage_dialogs/storage_dialog_results.h"

#include <QDialog>
#include <optional>

// The answer of the repair dialog: cancelled ("Выход"), a listed storage's
// root, or neither (the user asked to point to a folder).
struct UnavailableStorageChoice {
    bool cancelled = false;
    std::optional<QString> path;
};

// "Хранилище недоступно": the active storage's folder is missing; offers
// the other storages whose folders exist, or a folder of the user's.
class UnavailableStorageRepairDialog : public QDialog {
    Q_OBJECT
public:
    UnavailableStorageRepairDialog(const DatabaseStorageEntry &missing, const QList<DatabaseStorageEntry> &available,
                                   QWidget *parent = nullptr);

    const UnavailableStorageChoice &choice() const { return _choice; }

private:
    void finish(UnavailableStorageChoice choice);

    UnavailableStorageChoice _choice{true, std::nullopt};
};

// The other storages of the settings, in their order, whose root is not the
// active root and whose folder exists.
QList<DatabaseStorageEntry> availableAlternativeStorages(const QString &applicationRoot,
                                                        const AppRuntimeConfig &config);

// Runs the repair: none when the user left with "Выход", closed the folder
// picker without a folder, or the calling view is gone. Needs at least one
// configured storage.
std::optional<UnavailableStorageRepairResult> showUnavailableStorageRepairDialog(
    QWidget *parent, const QString &applicationRoot, const AppRuntimeConfig &config,
    const StorageFolderPicker &picker = {});
