/*
 * Turns configured storage roots and years into database file paths, and finds which years are
 * present on disk. Most functions here only build strings; the two that prepare a path for writing
 * share one helper, which resolves the active entry, normalises its root and creates the year
 * directory before a file name is appended. Discovery runs the other way, from directory names
 * back to numbers.
 */
#include "shared/services/storage/database_storage_paths.h"

#include "core/utils/app_error.h"
#include "shared/services/config/app_runtime_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace {

// On Linux Qt takes a backslash as an ordinary file name character, so this must run before any
// absolute-path test or cleaning; otherwise "a\b" would stay one name instead of two levels.
QString withSlashes(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

QString ensureYearDirectory(const QString &applicationRoot, const AppRuntimeConfig &config)
{
    const DatabaseStorageEntry entry = config.resolvedActiveEntry(applicationRoot);
    const QString root = normalizeDatabaseStorageRoot(entry.path, applicationRoot);
    const QString dir = yearDirectoryPath(root, config.year);
    // mkpath also succeeds when the directory already exists, so repeated calls for one year are
    // harmless.
    if (!QDir().mkpath(dir))
        throw AppError::io(QStringLiteral("Не удалось создать каталог года: %1").arg(dir));
    return dir;
}

} // namespace

QString resolveApplicationRootDirectory()
{
    QString dir;
    // applicationDirPath needs a live application object. Without one the executable's own link is
    // resolved and its last section cut off, so "/opt/app/server" gives "/opt/app"; an empty
    // result falls back to the working directory.
    if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    else
        dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    if (dir.isEmpty())
        dir = QDir::currentPath();
    return QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
}

QString defaultDatabaseStoragePath(const QString &applicationRoot)
{
    return QDir::cleanPath(withSlashes(applicationRoot) + QStringLiteral("/database"));
}

QString normalizeDatabaseStorageRoot(const QString &path, const QString &applicationRoot)
{
    const QString trimmed = withSlashes(path.trimmed());
    if (trimmed.isEmpty())
        return {};
    if (QDir::isAbsolutePath(trimmed))
        return QDir::cleanPath(trimmed);
    // A relative application root is itself taken from the working directory. With root
    // "/opt/app", the path "..\data" becomes "/opt/app/../data" and is cleaned to "/opt/data".
    const QString root = withSlashes(applicationRoot.trimmed());
    const QString base = QDir::isAbsolutePath(root) ? root : QDir::current().absoluteFilePath(root);
    return QDir::cleanPath(base + QLatin1Char('/') + trimmed);
}

bool databaseStorageRootsEqual(const QString &a, const QString &b, const QString &applicationRoot)
{
    const QString na = normalizeDatabaseStorageRoot(a, applicationRoot);
    const QString nb = normalizeDatabaseStorageRoot(b, applicationRoot);
    if (na.isEmpty() || nb.isEmpty())
        return false;
    // This compares text after normalisation: "db/" and "./db" match, but two roots that reach one
    // directory through a link do not.
    return na == nb;
}

QString mainDatabaseFileName()
{
    return QStringLiteral("main.db");
}

QString yearUserFormDataFileName(std::optional<qint64> subReportId)
{
    return subReportId ? QStringLiteral("data%1.db").arg(*subReportId) : QStringLiteral("data0.db");
}

QString yearDirectoryPath(const QString &storageRoot, int year)
{
    return QDir::cleanPath(withSlashes(storageRoot) + QLatin1Char('/') + QString::number(year));
}

QString resolvedYearDatabaseFilePath(const QString &storageRoot, int year)
{
    return yearDirectoryPath(storageRoot, year) + QLatin1Char('/') + mainDatabaseFileName();
}

bool yearDatabaseFileExists(const QString &storageRoot, int year)
{
    return QFileInfo(resolvedYearDatabaseFilePath(storageRoot, year)).isFile();
}

QString ensureYearDatabaseFilePath(const QString &applicationRoot, const AppRuntimeConfig &config)
{
    return ensureYearDirectory(applicationRoot, config) + QLatin1Char('/') + mainDatabaseFileName();
}

QString ensureYearUserFormDataFilePath(const QString &applicationRoot, const AppRuntimeConfig &config)
{
    return ensureYearDirectory(applicationRoot, config) + QLatin1Char('/')
        + yearUserFormDataFileName(config.activeSubReportId);
}

QList<int> discoverYearsWithDatabase(const QString &storageRoot)
{
    QList<int> years;
    const QFileInfo rootInfo(storageRoot);
    // A root that is not a directory yields an empty list, while one that exists but cannot be
    // read throws, so an access problem is not mistaken for a storage without years.
    if (!rootInfo.isDir())
        return years;
    QDir dir(storageRoot);
    if (!dir.isReadable())
        throw AppError::io(QStringLiteral("Не удалось прочитать каталог хранилища: %1").arg(storageRoot));
    // System entries too: a year directory is never skipped for being hidden.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isDir())
            continue;
        bool ok = false;
        const int year = entry.fileName().toInt(&ok);
        // Only the name the year's own path would have: "02024" or "+2024"
        // would open a different directory than the one listed.
        if (!ok || year < kMinStorageYear || year > kMaxStorageYear || QString::number(year) != entry.fileName())
            continue;
        if (QFileInfo(entry.absoluteFilePath() + QLatin1Char('/') + mainDatabaseFileName()).exists())
            years << year;
    }
    std::sort(years.begin(), years.end());
    return years;
}

YearAfterDeletionPlan planYearAfterDeletion(const QList<int> &remainingYears, int currentCalendarYear)
{
    // This test must come first: max_element on an empty list returns end(), which must not be
    // dereferenced. Years 2021, 2024, 2022 give 2024 and false.
    if (remainingYears.isEmpty())
        return {currentCalendarYear, true};
    return {*std::max_element(remainingYears.begin(), remainingYears.end()), false};
}
