/*
 * Unpacks a zip archive into a folder and finds the program's folder in the result. Extraction
 * makes two passes over the entries: the first adds up the declared sizes, the second streams each
 * accepted entry into a ".partial" file and renames it. The passes depend on each other, because
 * the limit on declared sizes means something only while the second pass holds every entry to its
 * own declaration. resolveProgramStagingContentRoot() works later on the unpacked folder and does
 * not touch the archive.
 */
#include "features/updates/data/zip_extract_service.h"

#include "core/utils/app_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include "core/utils/zip_library.h"
#include "shared/services/export/zip_bytes.h"

#include <memory>

namespace {

// zip_discard closes the archive without writing anything back, which suits one opened read-only.
struct ZipCloser {
    void operator()(zip_t *z) const { zipLib().zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *f) const { zipLib().zip_fclose(f); }
};

// The entry's target inside the destination, or empty when it would leave it.
QString targetOf(const QString &destination, const QString &entryName)
{
    QString name = entryName;
    // Backslashes are unified first, so that "..\x" is judged like "../x".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return {};
    const QString root = QDir::cleanPath(destination);
    const QString target = QDir::cleanPath(root + QLatin1Char('/') + name);
    // The slash after the root matters. With destination "/tmp/s", "a/../b" gives "/tmp/s/b" and
    // is accepted, while "../s2/x" gives "/tmp/s2/x", which begins with "/tmp/s" but not with
    // "/tmp/s/". A name that resolves to the root itself is refused too.
    if (target == root || !target.startsWith(root + QLatin1Char('/')))
        return {};
    return target;
}

bool isSymbolicLink(zip_t *zip, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zipLib().zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0)
        return false;
    if (system != ZIP_OPSYS_UNIX)
        return false;
    // Unix entries keep their st_mode in the upper 16 bits: 0xA1FF0000 shifted is octal 120777, a
    // link. Where this returns false for lack of attributes, the entry is still written as a plain
    // file, as the extraction creates no links.
    return S_ISLNK(attributes >> 16);
}

// The execute bits of an entry made on a Unix system; 0 for any other.
mode_t executeBits(zip_t *zip, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zipLib().zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX)
        return 0;
    // For a mode of octal 100755 this gives 0111, for 100644 it gives 0.
    return mode_t(attributes >> 16) & (S_IXUSR | S_IXGRP | S_IXOTH);
}

} // namespace

void ZipExtractService::extractZipToDirectory(const QString &destination, const QString &zipPath) const
{
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(zipLib().zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error));
    if (!zip) {
        zip_error_t ze;
        zipLib().zip_error_init_with_code(&ze, error);
        // The text is copied into a QString before zip_error_fini releases the error it belongs
        // to.
        const QString reason = QString::fromUtf8(zipLib().zip_error_strerror(&ze));
        zipLib().zip_error_fini(&ze);
        AppError e = AppError::io(QStringLiteral("Не удалось открыть архив %1: %2").arg(zipPath, zipErrorText(error)));
        e.setDetail(reason);
        throw e;
    }
    const zip_int64_t count = zipLib().zip_get_num_entries(zip.get(), 0);
    // What the archive says it holds is checked before anything is written.
    qint64 declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // An entry without a declared size adds nothing to the sum, but the second pass takes its
        // size as 0 and fails on its first byte.
        if (zipLib().zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            declared += qint64(st.size);
        if (declared > kMaxDeclaredBytes)
            throw AppError::invalidArgument(QStringLiteral("zip"), QStringLiteral("архив больше 4 ГБ"), zipPath);
    }
    if (!QDir().mkpath(destination))
        throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(destination));

    std::vector<char> buffer(1 << 16);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *rawName = zipLib().zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        if (name.trimmed().isEmpty())
            continue;
        const QString target = targetOf(destination, name);
        // Refused entries are skipped without an error and the rest of the archive is still
        // unpacked.
        if (target.isEmpty() || isSymbolicLink(zip.get(), zip_uint64_t(i)))
            continue;
        // The test uses the entry's own name because cleanPath has already removed the trailing
        // slash from target.
        if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'))) {
            if (!QDir().mkpath(target))
                throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(target));
            continue;
        }
        zip_stat_t st;
        zipLib().zip_stat_init(&st);
        zipLib().zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st);
        // zip_stat_init cleared the valid flags, so a failed lookup also ends up as size 0.
        const qint64 size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        // An archive need not list a folder before the files in it, so the parents are made here.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(QFileInfo(target).absolutePath()));
        std::unique_ptr<zip_file_t, ZipFileCloser> in(zipLib().zip_fopen_index(zip.get(), zip_uint64_t(i), 0));
        if (!in)
            throw AppError::io(QStringLiteral("Не удалось прочитать %1 из архива %2").arg(name, zipPath));
        // Written beside the target and renamed when whole; staging files
        // need no flush to disk, so thousands of entries cost no syncs.
        const QString partial = target + QStringLiteral(".partial");
        QFile out(partial);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw AppError::io(QStringLiteral("Не удалось записать %1: %2").arg(target, out.errorString()));
        // Each failure between opening and closing the file must call this before throwing, or the
        // ".partial" file would stay behind.
        const auto discard = [&out] {
            out.close();
            out.remove();
        };
        qint64 written = 0;
        for (;;) {
            const zip_int64_t n = zipLib().zip_fread(in.get(), buffer.data(), buffer.size());
            if (n < 0) {
                discard();
                throw AppError::io(QStringLiteral("Архив %1 повреждён: %2").arg(zipPath, name));
            }
            if (n == 0)
                break;
            // Counted before the chunk is written, so excess bytes do not reach the file. For a
            // declared 70000 bytes, full reads bring 65536 and then 4464, which passes; one byte
            // more fails.
            written += n;
            // An entry must not inflate beyond what it declared.
            if (written > size) {
                discard();
                throw AppError::invalidArgument(QStringLiteral("zip"),
                                                QStringLiteral("элемент архива больше заявленного размера"), name);
            }
            if (out.write(buffer.data(), n) != n) {
                const QString reason = out.errorString();
                discard();
                throw AppError::io(QStringLiteral("Не удалось записать %1: %2").arg(target, reason));
            }
        }
        // Closing flushes QFile's buffer, so a full disk may show up only now, after every write()
        // has succeeded.
        out.close();
        if (out.error() != QFileDevice::NoError) {
            const QString reason = out.errorString();
            out.remove();
            throw AppError::io(QStringLiteral("Не удалось записать %1: %2").arg(target, reason));
        }
        // A program package carries its executables: without their execute
        // bits the installed program could not start. Nothing else of the
        // entry's mode is taken over.
        if (const mode_t exec = executeBits(zip.get(), zip_uint64_t(i))) {
            QFileDevice::Permissions permissions = out.permissions();
            if (exec & S_IXUSR)
                permissions |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
            if (exec & S_IXGRP)
                permissions |= QFileDevice::ExeGroup;
            if (exec & S_IXOTH)
                permissions |= QFileDevice::ExeOther;
            // Set on the partial file, so that the target does not appear under its final name
            // without its execute bits.
            if (!QFile::setPermissions(partial, permissions)) {
                QFile::remove(partial);
                throw AppError::io(QStringLiteral("Не удалось записать %1").arg(target));
            }
        }
        // QFile::rename does not overwrite, so an existing file has to go first. If two entries
        // share a name, the later one replaces the earlier.
        QFile::remove(target);
        if (!QFile::rename(partial, target)) {
            QFile::remove(partial);
            throw AppError::io(QStringLiteral("Не удалось записать %1").arg(target));
        }
    }
}

bool looksLikeProgramRoot(const QString &directory)
{
    // Checks the type as well as the name: a folder called "orvanta" does not count as the
    // executable.
    const QDir dir(directory);
    if (QFileInfo(dir.filePath(QStringLiteral("orvanta.exe"))).isFile())
        return true;
    if (QFileInfo(dir.filePath(QStringLiteral("orvanta"))).isFile())
        return true;
    // The installed program ships its assets in data/assets.
    return QFileInfo(dir.filePath(QStringLiteral("data/assets"))).isDir();
}

QString resolveProgramStagingContentRoot(const QString &stagingDirectory)
{
    if (!QFileInfo(stagingDirectory).isDir())
        return stagingDirectory;
    if (looksLikeProgramRoot(stagingDirectory))
        return stagingDirectory;
    QStringList folders;
    // Hidden and system entries are listed too, because a hidden file at the top also settles the
    // choice on the staging folder.
    const QFileInfoList entries = QDir(stagingDirectory).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;
        if (entry.isFile())
            return stagingDirectory;
        if (entry.isDir())
            folders << entry.absoluteFilePath();
    }
    // A staging folder holding just "pack/orvanta" resolves to "pack". With two sub-folders, or
    // one that does not look like a program, the staging folder itself is returned.
    if (folders.size() == 1 && looksLikeProgramRoot(folders.first()))
        return folders.first();
    return stagingDirectory;
}
