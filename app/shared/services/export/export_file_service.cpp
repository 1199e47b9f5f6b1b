/*
 * Delivers finished export bytes to the user, either as a uniquely named temporary file passed to
 * an installed opener or as a file written to a chosen path. runXlsxBytesExportFlow joins both
 * ways: it tries the opener first and asks for a save path only when that fails. The opener, the
 * test folder and the list of temporary exports are process-wide state behind one mutex, which is
 * released before the opener or any file deletion runs. Opening succeeds only after
 * setOsFileOpener has installed an opener, and removeTemporaryExportFiles deletes the files
 * recorded up to then.
 */
#include "shared/services/export/export_file_service.h"

#include "core/utils/app_error.h"
#include "shared/services/export/export_text_cleaners.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Guards all three slots below. It is not recursive, so code holding it must not call
// osFileOpener, exportTempDirectory or another function that locks it, or the thread would
// deadlock.
QMutex &hookMutex()
{
    static QMutex m;
    return m;
}

OsFileOpener &openerSlot()
{
    static OsFileOpener opener;
    return opener;
}

QString &tempDirSlot()
{
    static QString dir;
    return dir;
}

// The temporary exports this run wrote, removed when the program ends.
QStringList &tempExportsSlot()
{
    static QStringList files;
    return files;
}

// Writes through a temporary sibling and renames it over the target, so a
// failed write never leaves a half-written file behind.
std::optional<QString> writeBytes(const QByteArray &bytes, const QString &path, const QString &failurePrefix)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failurePrefix + file.errorString();
    // A short write counts as a failure too. The reason is copied before cancelWriting, and the
    // target keeps its previous content.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failurePrefix + reason;
    }
    // The rename happens in commit, so an error can surface here even after every write succeeded.
    if (!file.commit())
        return failurePrefix + file.errorString();
    return std::nullopt;
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

void setOsFileOpener(OsFileOpener opener)
{
    QMutexLocker lock(&hookMutex());
    openerSlot() = std::move(opener);
}

// Returns a copy, so the caller can run the opener without holding the lock.
OsFileOpener osFileOpener()
{
    QMutexLocker lock(&hookMutex());
    return openerSlot();
}

QString privateTempRoot()
{
    const QString root = QDir(QDir::tempPath()).filePath(QStringLiteral("orvanta-%1").arg(::getuid()));
    const QByteArray native = QFile::encodeName(root);
    // An existing entry is accepted here because an earlier run normally left the folder behind;
    // the checks that follow decide whether it may be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw AppError::io(QStringLiteral("Не удалось создать временный каталог %1: %2")
                               .arg(root, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    // lstat does not follow symbolic links, so a link planted under this name fails the directory
    // test even when it points to a directory.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw AppError::io(QStringLiteral("Временный каталог %1 принадлежит другому пользователю").arg(root));
    // 077 selects the group and other permission bits. A folder with mode 0755 gives 055 and is
    // tightened to 0700; one with 0700 gives 0 and is left alone.
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw AppError::io(QStringLiteral("Не удалось закрыть доступ к временному каталогу %1").arg(root));
    return root;
}

QString exportTempDirectory()
{
    {
        // The inner scope releases the mutex before privateTempRoot touches the file system. A
        // folder set by a test is returned as it is, neither created nor checked.
        QMutexLocker lock(&hookMutex());
        if (!tempDirSlot().isEmpty())
            return tempDirSlot();
    }
    return privateTempRoot();
}

QString privateScratchTemplate(const QString &prefix)
{
    return QDir(exportTempDirectory()).filePath(prefix + QStringLiteral("_XXXXXX"));
}

void setExportTempDirectoryForTesting(const QString &path)
{
    QMutexLocker lock(&hookMutex());
    tempDirSlot() = path;
}

bool runTempExportOpenWithOs(const QByteArray &bytes, const QString &fileName)
{
    if (bytes.isEmpty())
        return false;
    try {
        // The opener is looked up before anything is written, so without one no file is created.
        const OsFileOpener opener = osFileOpener();
        if (!opener)
            return false;
        const QString dir = exportTempDirectory();
        // privateTempRoot creates its folder, but a folder set by a test may be missing.
        if (dir.isEmpty() || !QDir(dir).exists())
            return false;
        // A predictable name in a shared folder could be planted or raced by
        // another user; the name keeps its readable prefix and gets a unique tail.
        const QFileInfo info(fileName);
        // Splits at the last dot: "a.b.xlsx" gives the template "a.b_XXXXXX.xlsx". The suffix must
        // stay at the end, since the desktop picks the program by it.
        const QString base = info.completeBaseName();
        const QString suffix = info.suffix();
        QTemporaryFile file(QDir(dir).filePath(base + QStringLiteral("_XXXXXX")
                                                + (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix)));
        // The file has to outlive this function for the other program to read it, so the failure
        // branches below remove it by hand.
        file.setAutoRemove(false);
        if (!file.open())
            return false;
        // The unique name is known only once open has created the file.
        const QString path = file.fileName();
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        if (!written) {
            QFile::remove(path);
            return false;
        }
        bool opened = false;
        // An exception from the opener counts as "not opened". Catching it here rather than in the
        // outer handler lets the removal below still run.
        try {
            opened = opener(path);
        } catch (...) {
        }
        // A file nothing opened is of no further use: the caller offers to
        // save the bytes elsewhere (or the user cancels), so it goes now.
        if (!opened) {
            QFile::remove(path);
            return false;
        }
        QMutexLocker lock(&hookMutex());
        tempExportsSlot().append(path);
        return true;
    } catch (...) {
        return false;
    }
}

QStringList temporaryExportFiles()
{
    QMutexLocker lock(&hookMutex());
    return tempExportsSlot();
}

void removeTemporaryExportFiles()
{
    QStringList files;
    {
        QMutexLocker lock(&hookMutex());
        // Takes the whole list under the lock and deletes outside it. A second call finds an empty
        // list, and an export recorded meanwhile waits for the next call.
        files = std::exchange(tempExportsSlot(), {});
    }
    for (const QString &path : files)
        QFile::remove(path);
}

// Stem "a/b" at 1700000000000 gives "orvanta_table_excel_a_b_1700000000000.xlsx".
QString xlsxTempExportFileName(const QString &stem, qint64 msSinceEpoch)
{
    return QStringLiteral("orvanta_table_excel_%1_%2.xlsx")
        .arg(sanitizeExportFileStem(stem, QStringLiteral("table"), 40))
        .arg(msSinceEpoch);
}

QString docxTempExportFileName(const QString &stem, qint64 msSinceEpoch)
{
    return QStringLiteral("orvanta_control_errors_%1_%2.docx")
        .arg(sanitizeExportFileStem(stem, QStringLiteral("errors"), 40))
        .arg(msSinceEpoch);
}

bool tryOpenXlsxWithOsAssociation(const QByteArray &bytes, const QString &stem)
{
    return runTempExportOpenWithOs(bytes, xlsxTempExportFileName(stem, nowMs()));
}

bool tryOpenDocxWithOsAssociation(const QByteArray &bytes, const QString &stem)
{
    return runTempExportOpenWithOs(bytes, docxTempExportFileName(stem, nowMs()));
}

// The constant false means the export flow always goes on from this step to the save dialog.
bool tryDownloadXlsxBytes()
{
    return false;
}

// With ".xlsx", "report.XLSX" stays unchanged, while "report.xls" becomes "report.xls.xlsx".
QString withRequiredSuffix(const QString &path, const QString &suffix)
{
    if (path.endsWith(suffix, Qt::CaseInsensitive))
        return path;
    return path + suffix;
}

// The second member of the result depends on the outcome: a path for savedToPath, the error text
// for saveFailed, nothing otherwise. Empty bytes are refused by the opening step and so lead to
// the dialog.
XlsxBytesExportFlowResult runXlsxBytesExportFlow(const QString &suggestedFileName, const QString &stem,
                                                 const PickSavePath &pickSavePath, const QByteArray &bytes,
                                                 const QString &dialogTitle)
{
    if (tryOpenXlsxWithOsAssociation(bytes, stem))
        return {XlsxBytesExportFlowOutcome::openedWithOsAssociation, std::nullopt};
    if (tryDownloadXlsxBytes())
        return {XlsxBytesExportFlowOutcome::savedToPath, suggestedFileName};
    // A missing dialog callback is treated like a user who cancelled.
    const std::optional<QString> picked = pickSavePath ? pickSavePath(dialogTitle, suggestedFileName) : std::nullopt;
    if (!picked || picked->isEmpty())
        return {XlsxBytesExportFlowOutcome::cancelled, std::nullopt};
    const QString path = withRequiredSuffix(*picked, QStringLiteral(".xlsx"));
    if (auto failure = writeExportBytesToPath(bytes, path))
        return {XlsxBytesExportFlowOutcome::saveFailed, failure};
    return {XlsxBytesExportFlowOutcome::savedToPath, path};
}

std::optional<QString> writeExportBytesToPath(const QByteArray &bytes, const QString &path)
{
    return writeBytes(bytes, path, QStringLiteral("Не удалось сохранить файл: "));
}

std::optional<QString> writeDocxBytesToPath(const QByteArray &bytes, const QString &path)
{
    return writeBytes(bytes, path, QStringLiteral("Не удалось сохранить документ: "));
}

std::optional<QString> ensureExportDirectory(const QString &path)
{
    const QFileInfo info(path);
    // An existing directory is a success and stays untouched. Testing this first means the exists
    // check below can only match something that is not a directory.
    if (info.isDir())
        return std::nullopt;
    if (info.exists())
        return QStringLiteral("Не удалось создать каталог: ") + QStringLiteral("по этому пути уже есть файл: ") + path;
    // mkpath also creates missing parent folders.
    if (!QDir().mkpath(path))
        return QStringLiteral("Не удалось создать каталог: ") + path;
    return std::nullopt;
}

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, file.errorString()));
    return file.readAll();
}
