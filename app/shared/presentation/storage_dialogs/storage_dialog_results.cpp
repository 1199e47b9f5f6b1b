#include "shared/presentation/storage_dialogs/storage_dialog_results.h"

#include "shared/platform/exclusive_file_picker_guard.h"

#include <QFileDialog>

StorageFolderPicker platformStorageFolderPicker()
{
    return [](QWidget *parent, const QString &caption, const QString &startDirectory) {
        return QFileDialog::getExistingDirectory(parent, caption, startDirectory, QFileDialog::ShowDirsOnly);
    };
}

QString pickStorageFolderExclusively(const StorageFolderPicker &picker, QWidget *parent, const QString &caption,
                                     const QString &startDirectory)
{
    const StorageFolderPicker &use = picker ? picker : platformStorageFolderPicker();
    return ExclusiveFilePickerGuard::run([&] { return use(parent, caption, startDirectory); }).value_or(QString());
}
