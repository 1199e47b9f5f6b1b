#include "shared/services/backup/directory_zip_backup.h"

#include "core/utils/app_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/utils/zip_library.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TreeEntry {
    QString absolutePath;
    QString name; // relative, "/"-separated; folders end with "/"
    bool isDir = false;
};

[[noreturn]] void ioFail(const QString &message)
{
    throw AppError::io(message);
}

bool isInside(const QString &canonicalPath, const QString &canonicalRoot)
{
    return canonicalPath == canonicalRoot || canonicalPath.startsWith(canonicalRoot + QLatin1Char('/'));
}

// Lists the tree once, depth first, in name order. A link to a file inside
// the zipped folder is followed; a link leading out of it, a dangling one and
// a link to a folder are left out (the folder's contents are in the zip under
// their own names already, and skipping them rules out loops).
void listTree(const QString &dir, const QString &prefix, const QString &canonicalRoot,
              const DirectoryZipBackup::EntryFilter &filter, QList<TreeEntry> &out)
{
    QDir d(dir);
    if (!d.exists() || !d.isReadable())
        ioFail(QStringLiteral("Не удалось прочитать каталог %1").arg(dir));
    const QFileInfoList entries
        = d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &info : entries) {
        const QString abs = info.absoluteFilePath();
        if (filter && !filter(abs))
            continue;
        if (info.isSymLink()) {
            const QString target = info.canonicalFilePath();
            if (target.isEmpty() || info.isDir() || !isInside(target, canonicalRoot))
                continue;
        }
        if (info.isDir()) {
            const QString name = prefix + info.fileName() + QLatin1Char('/');
            out.append({abs, name, true});
            listTree(abs, name, canonicalRoot, filter, out);
        } else if (info.isFile()) {
            out.append({abs, prefix + info.fileName(), false});
        }
    }
}

QString zipErrorText(zip_t *za)
{
    return QString::fromUtf8(zipLib().zip_strerror(za));
}

void removeIfExists(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        ioFail(QStringLiteral("Не удалось удалить %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

// Neither libzip nor QFile puts the data on the disk. A backup is often the
// only copy left once the caller removes what it holds (a deleted year's
// folder), so its content, and then its name, must be on disk first.
void syncToDisk(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        ioFail(QStringLiteral("Не удалось записать на диск %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
    }
    ::close(fd);
}

// libzip removes an archive that ends up with no entries; an empty folder
// still gets a valid zip: the bare end-of-central-directory record.
void writeEmptyZip(const QString &path)
{
    QFile f(path);
    QByteArray eocd("PK\x05\x06", 4);
    eocd.append(18, '\0');
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(eocd) != eocd.size() || !f.flush())
        ioFail(QStringLiteral("Не удалось записать %1: %2").arg(path, f.errorString()));
}

void writeArchive(const QList<TreeEntry> &entries, const QString &partial)
{
    if (entries.isEmpty()) {
        writeEmptyZip(partial);
        return;
    }
    int err = 0;
    const QByteArray native = QFile::encodeName(partial);
    zip_t *za = zipLib().zip_open(native.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        zip_error_t ze;
        zipLib().zip_error_init_with_code(&ze, err);
        const QString reason = QString::fromUtf8(zipLib().zip_error_strerror(&ze));
        zipLib().zip_error_fini(&ze);
        ioFail(QStringLiteral("Не удалось создать архив %1: %2").arg(partial, reason));
    }
    auto failWith = [&](const QString &what) {
        const QString reason = zipErrorText(za);
        zipLib().zip_discard(za);
        ioFail(QStringLiteral("Не удалось записать архив %1 (%2): %3").arg(partial, what, reason));
    };
    for (const TreeEntry &e : entries) {
        const QByteArray name = e.name.toUtf8();
        struct stat st;
        const QByteArray src = QFile::encodeName(e.absolutePath);
        if (::stat(src.constData(), &st) != 0)
            failWith(e.name);
        zip_int64_t index;
        if (e.isDir) {
            index = zipLib().zip_dir_add(za, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t *source = zipLib().zip_source_file(za, src.constData(), 0, -1);
            if (!source)
                failWith(e.name);
            index = zipLib().zip_file_add(za, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index < 0) {
                zipLib().zip_source_free(source);
                failWith(e.name);
            }
            if (zipLib().zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0)
                failWith(e.name);
        }
        if (index < 0)
            failWith(e.name);
        if (zipLib().zip_file_set_mtime(za, zip_uint64_t(index), st.st_mtime, 0) != 0
            || zipLib().zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                zip_uint32_t(st.st_mode) << 16)
                != 0)
            failWith(e.name);
    }
    // The file contents are read here.
    if (zipLib().zip_close(za) != 0)
        failWith(QStringLiteral("закрытие"));
}

} // namespace

DirectoryZipBackup::DirectoryZipBackup(BackupPaths paths)
    : _paths(std::move(paths))
{
}

const QStringList &DirectoryZipBackup::programExcludedDirectoryNames()
{
    static const QStringList names{QStringLiteral("backups"), QStringLiteral("updates"), QStringLiteral("database")};
    return names;
}

const QStringList &DirectoryZipBackup::programExcludedFileNames()
{
    static const QStringList names{QStringLiteral("orvanta.config.json"), QStringLiteral("orvanta.log"),
                                   QStringLiteral("orvanta.log.old")};
    return names;
}

std::optional<QString> DirectoryZipBackup::zipYearDirectory(const QString &reason, const QString &storageRoot, int year,
                                                            const QString &yearDirectory) const
{
    return zipYearDirectory(reason, storageRoot, year, yearDirectory, QDateTime::currentDateTime());
}

std::optional<QString> DirectoryZipBackup::zipYearDirectory(const QString &reason, const QString &storageRoot, int year,
                                                            const QString &yearDirectory, const QDateTime &time) const
{
    if (!QFileInfo(yearDirectory).isDir())
        return std::nullopt;
    const QString zipPath = _paths.yearBackupZipPath(reason, time, storageRoot, year);
    zipDirectoryToPath(yearDirectory, zipPath);
    return zipPath;
}

QString DirectoryZipBackup::zipProgramDirectory() const
{
    return zipProgramDirectory(QDateTime::currentDateTime());
}

QString DirectoryZipBackup::zipProgramDirectory(const QDateTime &time) const
{
    const QString zipPath = _paths.programBackupZipPath(time);
    const QString root = _paths.applicationRoot();
    if (!QFileInfo(root).isDir())
        throw AppError::io(QStringLiteral("Каталог программы не найден: %1").arg(root));
    // The listing walks the canonical root, so the filter compares against it.
    const QDir rootDir(QFileInfo(root).canonicalFilePath());
    zipDirectoryToPath(root, zipPath, [rootDir](const QString &absolutePath) {
        const QString rel = QDir::cleanPath(rootDir.relativeFilePath(absolutePath));
        if (rel.isEmpty() || rel == QLatin1String("."))
            return false;
        const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            return false;
        if (programExcludedDirectoryNames().contains(parts.first()))
            return false;
        if (parts.size() == 1 && programExcludedFileNames().contains(parts.first()))
            return false;
        return true;
    });
    return zipPath;
}

void DirectoryZipBackup::zipDirectoryContents(const QString &directory, const QString &zipPath) const
{
    zipDirectoryToPath(directory, zipPath);
}

void DirectoryZipBackup::zipDirectoryToPath(const QString &directory, const QString &zipPath,
                                            const EntryFilter &filter) const
{
    const QString target = QDir::cleanPath(QFileInfo(zipPath).absoluteFilePath());
    const QString parent = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(parent))
        ioFail(QStringLiteral("Не удалось создать каталог %1").arg(parent));
    const QString partial = target + QStringLiteral(".partial");
    removeIfExists(partial);
    removeIfExists(target);
    try {
        const QString canonicalRoot = QFileInfo(directory).canonicalFilePath();
        if (canonicalRoot.isEmpty())
            ioFail(QStringLiteral("Каталог не найден: %1").arg(directory));
        QList<TreeEntry> entries;
        listTree(canonicalRoot, QString(), canonicalRoot, filter, entries);
        writeArchive(entries, partial);
        syncToDisk(partial);
        const QByteArray from = QFile::encodeName(partial);
        const QByteArray to = QFile::encodeName(target);
        if (std::rename(from.constData(), to.constData()) != 0)
            ioFail(QStringLiteral("Не удалось переименовать %1: %2").arg(partial, QString::fromLocal8Bit(std::strerror(errno))));
        syncToDisk(parent);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
}
