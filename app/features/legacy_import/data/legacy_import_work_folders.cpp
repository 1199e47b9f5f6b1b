/*
 * Removes work folders left behind by interrupted imports and provides the lock that marks a
 * folder as in use. ImportWorkLock holds an exclusive flock on a lock file whose path is derived
 * from the folder. removeAbandonedImportWork runs sweep over each distinct storage root and then
 * the temporary folder, where tryLock tells a running import from a dead one. The kernel drops a
 * flock once its holder's descriptors are closed, so a lock file that outlives its process reads
 * as free.
 */
#include "features/legacy_import/data/legacy_import_work_folders.h"

#include "core/utils/app_error.h"
#include "shared/services/logging/app_logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kTag = QStringLiteral("AccessImport");
constexpr qint64 kUnlockedAgeSeconds = 24 * 3600;

enum class LockState { free, held, none };

// Tries the lock of a folder; keeps the descriptor open (and the lock taken)
// in fd when it was free, so the folder cannot be taken up meanwhile.
LockState tryLock(const QString &lockPath, int &fd)
{
    // Without O_CREAT, probing leaves no new lock file behind; a missing file, a symlink or any
    // other open failure gives none.
    fd = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return LockState::none;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return LockState::free;
    ::close(fd);
    fd = -1;
    return LockState::held;
}

bool ownedByMe(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid == ::getuid() && S_ISDIR(st.st_mode);
}

// The newest change of anything in the tree, links not followed.
QDateTime lastChangeIn(const QString &folder)
{
    QDateTime newest = QFileInfo(folder).lastModified();
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &e : entries) {
        // A directory's own time does not move when a file inside it is rewritten, hence the
        // descent into subfolders.
        const QDateTime t = e.isDir() && !e.isSymLink() ? lastChangeIn(e.absoluteFilePath()) : e.lastModified();
        if (t > newest)
            newest = t;
    }
    return newest;
}

void sweep(const QString &parent, const QRegularExpression &pattern, QStringList &removed)
{
    if (parent.isEmpty() || !QFileInfo(parent).isDir())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Hidden is needed because the build folders' names start with a dot.
    for (const QString &name : QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QString folder = QDir(parent).filePath(name);
        if (QFileInfo(folder).isSymLink() || !ownedByMe(folder))
            continue;
        const QString lockPath = ImportWorkLock::lockPathOf(folder);
        int fd = -1;
        const LockState state = tryLock(lockPath, fd);
        if (state == LockState::held)
            continue;
        // With no lock to go by, age decides: a newest change 23 hours ago (82800 s) keeps the
        // folder, 25 hours (90000 s) lets it go.
        if (state == LockState::none && lastChangeIn(folder).secsTo(now) < kUnlockedAgeSeconds)
            continue;
        const bool gone = QDir(folder).removeRecursively();
        // The lock file goes only after its folder, so after a failed removal the next sweep can
        // still find the lock free without the age test.
        if (gone)
            QFile::remove(lockPath);
        if (fd >= 0)
            ::close(fd);
        if (gone) {
            removed.append(folder);
            AppLogger::instance().info(QStringLiteral("Удалены остатки прерванного импорта: ") + folder, kTag);
        } else {
            AppLogger::instance().warning(QStringLiteral("Не удалось удалить остатки прерванного импорта: ") + folder, kTag);
        }
    }
}

} // namespace

ImportWorkLock::ImportWorkLock(QString folder) : _lockPath(lockPathOf(folder))
{
    _fd = ::open(QFile::encodeName(_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (_fd < 0 || ::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
        // The destructor does not run when a constructor throws, so the descriptor is closed here.
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
        throw AppError::io(QStringLiteral("Не удалось создать файл блокировки импорта: ") + _lockPath);
    }
}

ImportWorkLock::~ImportWorkLock() { release(); }

void ImportWorkLock::release()
{
    // Makes a second call harmless, such as the destructor's after an explicit release.
    if (_fd < 0)
        return;
    ::unlink(QFile::encodeName(_lockPath).constData());
    ::close(_fd);
    _fd = -1;
}

QStringList removeAbandonedImportWork(const QStringList &storageRoots, const QString &temporaryFolder)
{
    static const QRegularExpression build(QStringLiteral("^\\.orvanta_import_\\d{4}_[0-9a-f]{16}$"));
    static const QRegularExpression staging(QStringLiteral("^orvanta_access_staging_[A-Za-z0-9]{6}$"));
    QStringList removed;
    QStringList seen;
    for (const QString &root : storageRoots) {
        // "/data/x/" and "/data/x" become one entry, so that root is swept once.
        const QString clean = QDir::cleanPath(root);
        if (seen.contains(clean))
            continue;
        seen.append(clean);
        sweep(clean, build, removed);
    }
    sweep(temporaryFolder, staging, removed);
    return removed;
}
