#pragma once

#include "features/legacy_import/domain/access_import_check.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QScrollArea;
template <typename T>
class OrvantaDropdownButton;

// The legacy year import dialog: the environment checks, the choice of the
// legacy year directory (by one of its .mdb files) and of the year to
// import into, and the question before an existing year is replaced. It
// only collects; accepted() means "import", and replaceExistingYear() tells
// whether the user confirmed replacing the year's databases.
class LegacyAccessYearImportDialog : public QDialog {
    Q_OBJECT
public:
    struct Environment {
        // The picked .mdb file, or "" when cancelled.
        std::function<QString(QWidget *parent)> pickMdbFile;
        // True for "Заменить".
        std::function<bool(QWidget *parent, int year)> confirmReplace;
        // Whether the target year already has its main database.
        std::function<bool(int year)> yearHasDatabase;
    };

    LegacyAccessYearImportDialog(QList<AccessImportCheckResult> checks, int year, Environment environment,
                                 QWidget *parent = nullptr);

    // The caller's year brought into 2015..2026.
    static int clampedStartYear(int year);
    // The years the year list offers around the target year.
    static QList<int> offeredYears(int targetYear);
    // The .mdb files of a directory, sorted by their lower-cased names.
    static QStringList listMdbFilesInDirectory(const QString &directory);

    const QString &chosenDirectory() const { return _directory; }
    int targetYear() const { return _targetYear; }
    std::optional<int> dataYear() const;
    bool replaceExistingYear() const { return _replace; }
    const QStringList &mdbFiles() const { return _mdbFiles; }

    // The actions of the dialog's buttons (tests call them too).
    void pickDirectory();
    void chooseDirectoryOfFile(const QString &mdbFile);
    void setTargetYear(int year);
    void startImport();

    QPushButton *pickButton() const { return _pick; }
    QPushButton *importButton() const { return _import; }
    OrvantaDropdownButton<int> *yearList() const { return _yearList; }

private:
    void refresh();

    QList<AccessImportCheckResult> _checks;
    bool _blocked;
    Environment _environment;
    QString _directory;
    QStringList _mdbFiles;
    int _targetYear;
    bool _replace = false;
    QPushButton *_pick;
    QLabel *_directoryLabel;
    QLabel *_dataYearLabel;
    QWidget *_filesBlock;
    QVBoxLayout *_filesLayout;
    OrvantaDropdownButton<int> *_yearList;
    QPushButton *_import;
};
