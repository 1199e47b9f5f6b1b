#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

// Hands finished workbooks and documents to the user: opens them with the
// program the desktop associates with their extension, or writes them to a
// path the user picked. All functions are synchronous; the UI runs them where
// it likes. Failures are returned as texts (absent = success), except for
// readFileBytes, whose file-system error reaches the caller.

enum class XlsxBytesExportFlowOutcome {
    openedWithOsAssociation,
    savedToPath,
    cancelled,
    saveFailed,
};

using XlsxBytesExportFlowResult = std::pair<XlsxBytesExportFlowOutcome, std::optional<QString>>;

// Opens a local file with the desktop's associated program; answers whether
// the request was handed over. The widget library installs the real one
// (a file URL through the desktop services, never a shell line); without one
// nothing can be opened and every attempt answers false.
using OsFileOpener = std::function<bool(const QString &path)>;
void setOsFileOpener(OsFileOpener opener);
OsFileOpener osFileOpener();

// The program's per-user folder "<system temp>/orvanta-<uid>" (mode 0700),
// created when missing, so that another user of the machine can neither read
// a printout or workbook nor plant a file where one will be read. Throws
// AppError (Io) when it cannot be made private (another user owns it).
QString privateTempRoot();
// The folder temporary export files go to: the private folder unless a test
// moved it. Throws as privateTempRoot.
QString exportTempDirectory();
// A QTemporaryDir/QTemporaryFile template "<export temp folder>/<prefix>_XXXXXX"
// for scratch files of the writers. Throws as privateTempRoot.
QString privateScratchTemplate(const QString &prefix);
void setExportTempDirectoryForTesting(const QString &path);

// Writes the bytes to a new uniquely named file in the temporary folder whose
// name starts with the given name's base ("<base>_<unique>.<suffix>") and
// opens it. An empty payload answers false and writes nothing. Never throws.
bool runTempExportOpenWithOs(const QByteArray &bytes, const QString &fileName);
// The temporary exports written so far, and their removal (the desktop
// program removes them when it ends, so none is left in the shared folder).
QStringList temporaryExportFiles();
void removeTemporaryExportFiles();

// "orvanta_table_excel_<safe stem>_<ms>.xlsx" (stem cleaned with fallback "table", 40 units).
bool tryOpenXlsxWithOsAssociation(const QByteArray &bytes, const QString &stem);
// "orvanta_control_errors_<safe stem>_<ms>.docx" (fallback "errors", 40 units).
bool tryOpenDocxWithOsAssociation(const QByteArray &bytes, const QString &stem);
// The browser-download hook; the desktop program has none.
bool tryDownloadXlsxBytes();

// The temporary file names before the unique part is added.
QString xlsxTempExportFileName(const QString &stem, qint64 msSinceEpoch);
QString docxTempExportFileName(const QString &stem, qint64 msSinceEpoch);

// The save dialog of the caller: takes a dialog title and a proposed file
// name, answers the chosen path or none.
using PickSavePath = std::function<std::optional<QString>(const QString &dialogTitle, const QString &fileName)>;

XlsxBytesExportFlowResult runXlsxBytesExportFlow(const QString &suggestedFileName, const QString &stem,
                                                 const PickSavePath &pickSavePath, const QByteArray &bytes,
                                                 const QString &dialogTitle = QStringLiteral("Выгрузить таблицу в Excel"));

// path + suffix unless the path already ends in it (compared without case).
QString withRequiredSuffix(const QString &path, const QString &suffix);

std::optional<QString> writeExportBytesToPath(const QByteArray &bytes, const QString &path);
std::optional<QString> writeDocxBytesToPath(const QByteArray &bytes, const QString &path);
std::optional<QString> ensureExportDirectory(const QString &path);
// Throws AppError (kind Io) naming the file and the reason.
QByteArray readFileBytes(const QString &path);
