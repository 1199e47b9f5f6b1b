/*
 * Opens the active storage's year in stages: resolve the entry, check its root, prepare and check
 * the files, then open the database pair. Each stage relies on the one before, and the first
 * failure ends the run with the status that tells the caller what kind of problem it was. The
 * result is filled in along the way, so a failure still carries the entry and root found so far.
 */
#include "client/local_year_opening.h"

#include "core/database/year_pair_opening.h"
#include "core/database/user_form_data_database.h"
#include "core/utils/app_error.h"
#include "shared/services/storage/database_storage_paths.h"
#include "shared/services/storage/user_data_undo.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A file that does not exist passes; only an existing one must be both readable and writable.
void requireReadWrite(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && (!info.isReadable() || !info.isWritable()))
        throw AppError::io(QStringLiteral("Нет доступа к файлу %1").arg(path));
}

} // namespace

LocalYearOpening openActiveStorageYear(const QString &applicationRoot, const AppRuntimeConfig &settings)
{
    LocalYearOpening result;
    try {
        result.entry = settings.resolvedActiveEntry(applicationRoot);
    } catch (const std::exception &e) {
        // The status is left at its initial OpenFailed, and entry and root keep their defaults.
        result.errorText = exceptionText(e);
        return result;
    }
    result.root = normalizeDatabaseStorageRoot(result.entry.path, applicationRoot);
    // Tested before any file work, so a missing root is reported as RootMissing and not as a file
    // error from the steps below.
    if (result.root.isEmpty() || !QFileInfo(result.root).isDir()) {
        result.status = LocalYearOpening::Status::RootMissing;
        return result;
    }

    QString mainPath;
    QString userDataPath;
    try {
        mainPath = ensureYearDatabaseFilePath(applicationRoot, settings);
        userDataPath = ensureYearUserFormDataFilePath(applicationRoot, settings);
        // SQLite would only fail later, and with a less telling message, on
        // a read-only year directory.
        const QString yearDirectory = QFileInfo(mainPath).absolutePath();
        if (!QFileInfo(yearDirectory).isWritable())
            throw AppError::io(QStringLiteral("Нет права записи в каталог %1").arg(yearDirectory));
        requireReadWrite(mainPath);
        requireReadWrite(userDataPath);
    } catch (const std::exception &e) {
        result.status = LocalYearOpening::Status::FileSystemError;
        result.errorText = exceptionText(e);
        return result;
    }

    // A separate try keeps database failures apart from the file checks above: those ask for
    // storage repair, these do not.
    try {
        // The home screen only reads: the files go over to write-ahead
        // logging once it is up (App), not before its first paint.
        result.databases = userdataundo::openYearPairSettled(mainPath, userDataPath, YearPairConnections::reuseOpen,
                                                             YearPairJournal::walLater);
        result.status = LocalYearOpening::Status::Opened;
    } catch (const std::exception &e) {
        result.status = LocalYearOpening::Status::OpenFailed;
        result.errorText = exceptionText(e);
        // Only AppError carries a detail; for other exceptions errorDetail stays empty and
        // errorText is all there is.
        if (const auto *error = dynamic_cast<const AppError *>(&e))
            result.errorDetail = error->detail();
    }
    return result;
}
