#pragma once

#include "shared/presentation/storage_dialogs/storage_dialog_results.h"

#include <QDialog>
#include <optional>

class ElidedLinesLabel;
class QLabel;
class QLineEdit;
class QRadioButton;

// The first check of the storage dialog that the choice fails, as the text
// shown in the dialog; none when the choice is acceptable. `path` is the
// chosen root as shown (already normalised or not).
std::optional<QString> checkDatabaseStorageChoice(const QString &title, const QString &path,
                                                  const QList<DatabaseStorageEntry> &existingEntries,
                                                  const QString &applicationRoot);

// "Создание нового хранилища баз данных": a title, a root folder and the
// first content of a new storage. It only collects and checks the choice.
class DatabaseStorageDialog : public QDialog {
    Q_OBJECT
public:
    DatabaseStorageDialog(const QString &applicationRoot, const QString &initialPath,
                          QList<DatabaseStorageEntry> existingEntries, StorageFolderPicker picker = {},
                          QWidget *parent = nullptr);

    // Set once the dialog was accepted.
    const std::optional<DatabaseStorageDialogResult> &choice() const { return _choice; }
    const QString &chosenPath() const { return _path; }
    QString errorText() const;

    // "Выбрать папку…"
    void chooseFolder();
    // "OK": checks, and closes only when the choice is acceptable.
    void accept() override;

private:
    void setError(const QString &text);

    QString _applicationRoot;
    QList<DatabaseStorageEntry> _existingEntries;
    StorageFolderPicker _picker;
    QString _path;
    std::optional<DatabaseStorageDialogResult> _choice;

    QLineEdit *_titleEdit;
    ElidedLinesLabel *_pathBox;
    QRadioButton *_emptyYearOption;
    QRadioButton *_legacyImportOption;
    QLabel *_errorLabel;
};

// Shows the storage dialog modally; none when the user cancelled (also by
// Escape or the dialog's close button). A modal Qt dialog receives no click
// beside it, so a dismissible dialog and a non-dismissible one (start-up)
// behave alike here.
std::optional<DatabaseStorageDialogResult> showDatabaseStorageDialog(
    QWidget *parent, const QString &applicationRoot, const QString &initialPath, bool barrierDismissible = true,
    const QList<DatabaseStorageEntry> &existingEntries = {}, const StorageFolderPicker &picker = {});

// "О хранилище баз данных"
void showDatabaseStorageHelpDialog(QWidget *parent);
