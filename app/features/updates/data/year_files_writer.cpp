/*
 * Writes a set of files below one year's directory as a unit: either the set ends up in place or
 * the earlier contents are put back as far as possible. Paths are validated as text first, then
 * checked against the disk without changing it. Each file is next written under a temporary name
 * beside its target, and only when the whole set is staged do renames swap the files in. Folders
 * are walked through directory descriptors starting at the year's own, so a link below it is
 * refused instead of followed. The staged entries and the list of created folders are the shared
 * record from which a failure is undone.
 */
#include "features/updates/data/year_files_writer.h"

#include "core/utils/app_error.h"
#include "shared/services/logging/app_logger.h"
#include "core/utils/fd_write.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const QString kTag = QStringLiteral("AppUpdate");

// Sole owner of a descriptor, closed on destruction. It can be moved but not copied, because two
// owners would close the same number twice; -1 means empty, while 0 counts as valid.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : _fd(fd) {}
    Fd(Fd &&other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        // Without this test a self-move would close the descriptor and leave the object empty.
        if (this != &other) {
            reset();
            _fd = std::exchange(other._fd, -1);
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }

    int get() const { return _fd; }
    bool valid() const { return _fd >= 0; }
    void reset()
    {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
    }

private:
    int _fd = -1;
};

struct Target {
    QString relativePath;
    QStringList folders;
    QString fileName;
};

AppError refused(const QString &relativePath)
{
    return AppError(QStringLiteral("Invalid relativePath: ") + relativePath, AppError::Kind::InvalidArgument);
}

// What the system said stays in the log; the answer names the year's own
// relative path only.
AppError ioFailure(const QString &message, int error)
{
    AppError e = AppError::io(message);
    e.setDetail(QString::fromLocal8Bit(std::strerror(error)));
    return e;
}

// Splits a path into folders and a file name: "forms/a/b.xml" gives folders "forms", "a" and file
// "b.xml". Empty parts are refused, which covers "forms//b.xml" and a trailing slash as in
// "forms/".
Target parse(const QString &relativePath)
{
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    for (const QString &part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            throw refused(relativePath);
    Target t;
    t.relativePath = relativePath;
    t.folders = parts.mid(0, parts.size() - 1);
    t.fileName = parts.last();
    return t;
}

bool isLink(int folderFd, const QByteArray &name)
{
    struct stat st;
    return ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The folder of the target, opened component by component without following
// a link. Missing folders are made when `made` is given (each one recorded,
// in order); without it a missing folder gives an invalid descriptor.
Fd openFolder(int yearFd, const Target &target, std::vector<QString> *made)
{
    // Works on a duplicate because the loop closes each level as it descends, and the caller's
    // year descriptor must stay open for later walks. With no folders to walk, the duplicate
    // itself is returned.
    Fd current(::fcntl(yearFd, F_DUPFD_CLOEXEC, 0));
    if (!current.valid())
        throw ioFailure(QStringLiteral("Не удалось открыть каталог года"), errno);
    QString walked;
    for (const QString &folder : target.folders) {
        walked = walked.isEmpty() ? folder : walked + QLatin1Char('/') + folder;
        const QByteArray name = QFile::encodeName(folder);
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::openat(current.get(), name.constData(), flags);
        if (fd < 0 && errno == ENOENT && made) {
            if (::mkdirat(current.get(), name.constData(), 0775) == 0)
                made->push_back(walked);
            else if (errno != EEXIST)
                throw ioFailure(QStringLiteral("Не удалось создать папку ") + walked, errno);
            fd = ::openat(current.get(), name.constData(), flags);
        }
        if (fd < 0) {
            // Saved at once, since the isLink call below can overwrite errno.
            const int error = errno;
            if (error == ENOENT && !made)
                return Fd();
            // Opening a link with O_DIRECTORY and O_NOFOLLOW may report ENOTDIR instead of ELOOP,
            // so the entry is examined itself before ENOTDIR is taken to mean a plain file.
            if (error == ELOOP || isLink(current.get(), name))
                throw refused(target.relativePath);
            if (error == ENOTDIR)
                throw ioFailure(QStringLiteral("Не удалось создать папку %1: на её месте файл").arg(walked), error);
            throw ioFailure(QStringLiteral("Не удалось открыть папку ") + walked, error);
        }
        // The move closes the parent level, so only the deepest folder reached stays open.
        current = Fd(fd);
    }
    return current;
}

// Whether the target exists; refuses a link and anything but a plain file.
bool checkTarget(int folderFd, const Target &target)
{
    const QByteArray name = QFile::encodeName(target.fileName);
    struct stat st;
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return false;
        throw ioFailure(QStringLiteral("Не удалось записать ") + target.relativePath, errno);
    }
    if (S_ISLNK(st.st_mode))
        throw refused(target.relativePath);
    if (!S_ISREG(st.st_mode))
        throw ioFailure(QStringLiteral("Не удалось записать %1: на месте файла папка").arg(target.relativePath), EISDIR);
    return true;
}

// Builds a hidden name in the target's own folder, such as ".b.xml.5f3a.partial", with a random
// 64-bit number in hex. Staying in the same folder lets a plain rename move the file to or from
// its final name.
QByteArray siblingName(const QString &fileName, const char *suffix)
{
    return QFile::encodeName(QLatin1Char('.') + fileName + QLatin1Char('.')
                             + QString::number(QRandomGenerator::system()->generate64(), 16)) + suffix;
}

void writeWhole(int fd, const QByteArray &bytes, const QString &relativePath)
{
    if (!writeFully(fd, bytes))
        throw ioFailure(QStringLiteral("Не удалось записать ") + relativePath, errno);
    // The contents are flushed before the caller renames the file, so an error that appears only
    // at flushing still counts as a failed write while the old file is untouched.
    if (::fsync(fd) != 0)
        throw ioFailure(QStringLiteral("Не удалось записать ") + relativePath, errno);
}

// Progress of one file, read by rollback. With `placed` false and `previous` empty only the
// temporary exists; with `previous` set the old file has been moved aside; `placed` means the new
// file holds the final name. `target` points into the vector of targets, which must not change
// while these entries live.
struct Staged {
    const Target *target = nullptr;
    QByteArray temporary;
    QByteArray previous; // the replaced file, kept aside until the set is in place
    bool placed = false;
};

// A file of the set in the place of a folder another path of the same set
// goes through: the set cannot be written, whichever comes first.
void requireNoPathThroughAnother(const std::vector<Target> &targets)
{
    // For "forms/a/b.xml" the keys are "forms" and "forms/a"; a set that also holds a file
    // "forms/a" is then found by the lookup below, in either order. The same path given twice is
    // not a conflict here.
    QHash<QString, QString> throughFolders; // folder -> a path going through it
    for (const Target &target : targets) {
        QString walked;
        for (const QString &folder : target.folders) {
            walked = walked.isEmpty() ? folder : walked + QLatin1Char('/') + folder;
            throughFolders.insert(walked, target.relativePath);
        }
    }
    for (const Target &target : targets)
        if (const auto it = throughFolders.constFind(target.relativePath); it != throughFolders.constEnd())
            throw AppError(QStringLiteral("Путь %1 проходит через файл %2 того же набора: файл не может быть папкой")
                               .arg(*it, target.relativePath),
                           AppError::Kind::InvalidArgument);
}

} // namespace

// Tests the text only. The path must start with "forms/" or "indicators/", and ".." is refused
// anywhere, even inside a name such as "forms/a..b"; empty and "." components are left to parse.
bool YearFilesWriter::isAcceptedRelativePath(const QString &path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    const bool allowedSubtree = path.startsWith(QLatin1String("forms/")) || path.startsWith(QLatin1String("indicators/"));
    return allowedSubtree && !path.contains(QLatin1String("..")) && !path.startsWith(QLatin1Char('/'))
           && !drive.match(path).hasMatch();
}

// Returns the number of entries, so a path given twice counts twice and the later contents win. An
// empty set returns 0 before the year directory is created.
int YearFilesWriter::writeAll(const std::vector<YearFileUpload> &files) const
{
    if (files.size() > size_t(kMaxFiles))
        throw AppError(QStringLiteral("files: не больше %1 файлов в одном запросе").arg(kMaxFiles),
                       AppError::Kind::InvalidArgument);
    std::vector<Target> targets;
    targets.reserve(files.size());
    for (const YearFileUpload &file : files) {
        if (!isAcceptedRelativePath(file.relativePath))
            throw refused(file.relativePath);
        targets.push_back(parse(file.relativePath));
    }
    if (targets.empty())
        return 0;
    requireNoPathThroughAnother(targets);

    if (!QDir().mkpath(_yearDirectory))
        throw AppError::io(QStringLiteral("Не удалось создать каталог года"));
    const Fd year(::open(QFile::encodeName(_yearDirectory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!year.valid())
        throw ioFailure(QStringLiteral("Не удалось открыть каталог года"), errno);

    // Every path first: a set with one bad path writes nothing.
    for (const Target &target : targets) {
        // Opened without creating anything; a folder that does not exist yet cannot hold a
        // conflicting target, so there is nothing to check.
        const Fd folder = openFolder(year.get(), target, nullptr);
        if (folder.valid())
            checkTarget(folder.get(), target);
    }

    std::vector<QString> made;
    std::vector<Staged> staged;
    staged.reserve(targets.size());
    const auto rollBack = [&] {
        // Newest first, which matters for a repeated path: the second entry's `previous` is the
        // first entry's new file, so the original returns only if the first entry is undone last.
        // Each entry has its own try, so one failure does not stop the others.
        for (auto it = staged.rbegin(); it != staged.rend(); ++it) {
            try {
                const Fd folder = openFolder(year.get(), *it->target, nullptr);
                if (!folder.valid())
                    continue;
                const QByteArray name = QFile::encodeName(it->target->fileName);
                if (it->placed && it->previous.isEmpty())
                    ::unlinkat(folder.get(), name.constData(), 0);
                // The rename also replaces a new file already placed, so that case needs no
                // separate removal.
                if (!it->previous.isEmpty())
                    ::renameat(folder.get(), it->previous.constData(), folder.get(), name.constData());
                if (!it->placed)
                    ::unlinkat(folder.get(), it->temporary.constData(), 0);
            } catch (const std::exception &e) {
                AppLogger::instance().warning(
                    QStringLiteral("Файл года %1 не возвращён: %2").arg(it->target->relativePath, exceptionText(e)), kTag);
            }
        }
        // Children were recorded after their parents, so going backwards empties a parent before
        // its removal. AT_REMOVEDIR fails on a folder that is not empty, which keeps one that has
        // meanwhile received other files.
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            Target folder;
            folder.folders = it->split(QLatin1Char('/'));
            const QString last = folder.folders.takeLast();
            try {
                const Fd parent = openFolder(year.get(), folder, nullptr);
                if (parent.valid())
                    ::unlinkat(parent.get(), QFile::encodeName(last).constData(), AT_REMOVEDIR);
            } catch (const std::exception &) {
            }
        }
    };

    try {
        for (size_t i = 0; i < targets.size(); ++i) {
            const Target &target = targets[i];
            const Fd folder = openFolder(year.get(), target, &made);
            checkTarget(folder.get(), target);
            Staged s;
            s.target = &target;
            s.temporary = siblingName(target.fileName, ".partial");
            // O_EXCL makes the open fail if the name is already taken, so an existing file is not
            // overwritten.
            const Fd out(::openat(folder.get(), s.temporary.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
            if (!out.valid())
                throw ioFailure(QStringLiteral("Не удалось записать ") + target.relativePath, errno);
            // Recorded as soon as the temporary exists and before it is filled, so a failed write
            // still gets it removed by rollback.
            staged.push_back(s);
            writeWhole(out.get(), files[i].bytes, target.relativePath);
            // The hook runs inside the try block, so an exception from it rolls the set back like
            // a write error.
            if (_stepHook)
                _stepHook(QStringLiteral("staged"), target.relativePath);
        }
        for (Staged &s : staged) {
            const Fd folder = openFolder(year.get(), *s.target, nullptr);
            if (!folder.valid())
                throw AppError::io(QStringLiteral("Не удалось записать ") + s.target->relativePath);
            const QByteArray name = QFile::encodeName(s.target->fileName);
            // Checked again because the disk may have changed since staging.
            if (checkTarget(folder.get(), *s.target)) {
                const QByteArray previous = siblingName(s.target->fileName, ".old");
                if (::renameat(folder.get(), name.constData(), folder.get(), previous.constData()) != 0)
                    throw ioFailure(QStringLiteral("Не удалось записать ") + s.target->relativePath, errno);
                // Set before the second rename: if that one fails, rollback knows which name to
                // restore.
                s.previous = previous;
            }
            if (::renameat(folder.get(), s.temporary.constData(), folder.get(), name.constData()) != 0)
                throw ioFailure(QStringLiteral("Не удалось записать ") + s.target->relativePath, errno);
            s.placed = true;
            if (_stepHook)
                _stepHook(QStringLiteral("placed"), s.target->relativePath);
        }
    } catch (...) {
        rollBack();
        throw;
    }
    // The old copies go only now, because until the last file is placed rollback may need them.
    for (const Staged &s : staged) {
        if (s.previous.isEmpty())
            continue;
        const Fd folder = openFolder(year.get(), *s.target, nullptr);
        if (folder.valid())
            ::unlinkat(folder.get(), s.previous.constData(), 0);
    }
    return int(targets.size());
}
