/*
 * Builds ZIP archives in memory and reads them back through libzip. Building writes into a
 * growable buffer source that is read out after the archive is closed. Reading opens the caller's
 * bytes in place, checks declared sizes against the limits and then inflates no more than those
 * sizes. Failures become AppError, and libzip's message has to be copied before the error or
 * archive that holds it is released, which fixes the order of the cleanup steps throughout.
 */
#include "shared/services/export/zip_bytes.h"

#include "core/utils/app_error.h"

#include "core/utils/zip_library.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A regular file, read and write for its owner, read for everyone else.
constexpr zip_uint32_t kEntryMode = 0100644;

// The user reads the Russian text; libzip's own words go to the log.
AppError zipError(const QString &what, zip_error_t *error)
{
    // Call this before zip_error_fini, which releases the text that zip_error_strerror returns.
    AppError e = AppError::io(QStringLiteral("ZIP: %1: %2").arg(what, zipErrorText(error->zip_err)));
    e.setDetail(QString::fromUtf8(zipLib().zip_error_strerror(error)));
    return e;
}

// Call this before zip_discard: the message belongs to the archive and goes away with it.
AppError archiveError(const QString &what, zip_t *archive)
{
    AppError e = AppError::io(QStringLiteral("ZIP: ") + what);
    e.setDetail(QString::fromUtf8(zipLib().zip_strerror(archive)));
    return e;
}

// Rounds up, so a size just over a limit never reads the same as the limit: 256 MB plus one byte
// gives «257 МБ» against «256 МБ».
QString sizeText(qint64 bytes)
{
    constexpr qint64 kb = 1024, mb = 1024 * 1024;
    if (bytes >= mb)
        return QStringLiteral("%1 МБ").arg((bytes + mb - 1) / mb);
    if (bytes >= kb)
        return QStringLiteral("%1 КБ").arg((bytes + kb - 1) / kb);
    return QStringLiteral("%1 Б").arg(bytes);
}

// A refused size is reported as InvalidArgument, not as an I/O error, so a caller can tell it from
// a damaged archive.
AppError overLimit(const QString &message)
{
    return AppError(message, AppError::Kind::InvalidArgument);
}

// Drops one reference to a source; libzip destroys it when the last one goes.
struct SourceCloser {
    void operator()(zip_source_t *s) const
    {
        if (s)
            zipLib().zip_source_free(s);
    }
};

} // namespace

QByteArray buildZipBytes(const QList<std::pair<QString, QByteArray>> &entries)
{
    zip_error_t error;
    zipLib().zip_error_init(&error);
    // No initial data: the buffer starts empty and grows as libzip writes the archive into it.
    zip_source_t *raw = zipLib().zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!raw) {
        AppError e = zipError(QStringLiteral("буфер"), &error);
        zipLib().zip_error_fini(&error);
        throw e;
    }
    std::unique_ptr<zip_source_t, SourceCloser> buffer(raw);
    // The archive takes a reference of its own; ours keeps the buffer alive
    // after zip_close so the written bytes can be read back.
    zipLib().zip_source_keep(raw);
    zip_t *archive = zipLib().zip_open_from_source(raw, ZIP_TRUNCATE, &error);
    if (!archive) {
        // A failed open takes no ownership, so this drops the reference added for the archive; the
        // unique_ptr drops the other.
        zipLib().zip_source_free(raw);
        AppError e = zipError(QStringLiteral("открытие"), &error);
        zipLib().zip_error_fini(&error);
        throw e;
    }
    zipLib().zip_error_fini(&error);
    for (const auto &[name, content] : entries) {
        // The entries outlive zip_close below, so libzip reads them in place.
        zip_source_t *src = zipLib().zip_source_buffer(archive, content.isEmpty() ? nullptr : content.constData(),
                                              zip_uint64_t(content.size()), 0);
        if (!src) {
            // The message is taken first, then the archive is discarded, which also releases its
            // reference to the buffer.
            const AppError e = archiveError(QStringLiteral("не удалось добавить элемент ") + name, archive);
            zipLib().zip_discard(archive);
            throw e;
        }
        // With ZIP_FL_OVERWRITE a repeated name replaces the earlier entry: a=1, b=2, a=3 yields
        // two entries, a=3 and b=2. On success the archive owns src.
        const zip_int64_t index = zipLib().zip_file_add(archive, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // The archive did not take the source, so it is still ours to free.
            zipLib().zip_source_free(src);
            const AppError e = archiveError(QStringLiteral("не удалось добавить элемент ") + name, archive);
            zipLib().zip_discard(archive);
            throw e;
        }
        zipLib().zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
        // An entry made from memory has no file mode; left at 0, unzip makes
        // files nobody may read. A document's parts are plain files.
        zipLib().zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, kEntryMode << 16);
    }
    // This is where the entries are compressed and written. Success frees the archive, while
    // failure leaves it open, hence the discard below.
    if (zipLib().zip_close(archive) < 0) {
        const AppError e = archiveError(QStringLiteral("архив не записан"), archive);
        zipLib().zip_discard(archive);
        throw e;
    }
    if (zipLib().zip_source_open(raw) < 0)
        throw AppError::io(QStringLiteral("ZIP: чтение буфера"));
    QByteArray out;
    // The length is found by seeking to the end; the position must go back to the start before
    // reading.
    zipLib().zip_source_seek(raw, 0, SEEK_END);
    const zip_int64_t size = zipLib().zip_source_tell(raw);
    zipLib().zip_source_seek(raw, 0, SEEK_SET);
    if (size > 0) {
        out.resize(qsizetype(size));
        const zip_int64_t got = zipLib().zip_source_read(raw, out.data(), zip_uint64_t(size));
        // A short read counts as a failure, so a truncated archive is never returned.
        if (got != size) {
            zipLib().zip_source_close(raw);
            throw AppError::io(QStringLiteral("ZIP: чтение буфера"));
        }
    }
    zipLib().zip_source_close(raw);
    return out;
}

namespace {

// Discards instead of closing, since an archive opened for reading has nothing to write back.
struct ArchiveCloser {
    void operator()(zip_t *z) const
    {
        if (z)
            zipLib().zip_discard(z);
    }
};

// The bytes are not copied, so they must outlive the returned archive. Both callers hold the
// archive in a local variable while their own parameter keeps the bytes.
std::unique_ptr<zip_t, ArchiveCloser> openForReading(const QByteArray &bytes)
{
    zip_error_t error;
    zipLib().zip_error_init(&error);
    zip_source_t *src = zipLib().zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!src) {
        AppError e = zipError(QStringLiteral("буфер"), &error);
        zipLib().zip_error_fini(&error);
        throw e;
    }
    // On success the archive owns src and frees it when discarded; on failure it is freed here.
    zip_t *archive = zipLib().zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!archive) {
        zipLib().zip_source_free(src);
        AppError e = zipError(QStringLiteral("архив не читается"), &error);
        zipLib().zip_error_fini(&error);
        throw e;
    }
    zipLib().zip_error_fini(&error);
    return std::unique_ptr<zip_t, ArchiveCloser>(archive);
}

zip_stat_t statOf(zip_t *archive, zip_uint64_t index)
{
    zip_stat_t st;
    zipLib().zip_stat_init(&st);
    if (zipLib().zip_stat_index(archive, index, 0, &st) < 0)
        throw archiveError(QStringLiteral("оглавление архива повреждено"), archive);
    return st;
}

QString nameOf(zip_t *archive, zip_uint64_t index)
{
    // Names not marked as UTF-8 have their encoding guessed and come back as UTF-8; a missing name
    // becomes the empty text.
    const char *name = zipLib().zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    return QString::fromUtf8(name ? name : "");
}

// The declared size, checked against the bound before anything is inflated.
qint64 boundedSize(zip_t *archive, zip_uint64_t index, const ZipReadLimits &limits)
{
    const zip_stat_t st = statOf(archive, index);
    // An entry without a declared size counts as 0, and readIndex then returns it empty. A size
    // too large for qint64 turns negative and is refused below along with the oversized ones.
    const qint64 size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
    if (size < 0 || size > limits.maxEntryBytes)
        throw overLimit(QStringLiteral("Элемент архива «%1» занимает %2 — больше допустимых %3.")
                            .arg(nameOf(archive, index), sizeText(size), sizeText(limits.maxEntryBytes)));
    return size;
}

// At most the declared size is read: an entry that says it is small stays
// small in memory whatever its data would inflate to.
QByteArray readIndex(zip_t *archive, zip_uint64_t index, qint64 size)
{
    zip_file_t *file = zipLib().zip_fopen_index(archive, index, 0);
    if (!file)
        throw archiveError(QStringLiteral("не удалось прочитать элемент ") + nameOf(archive, index), archive);
    // Not null when empty: an empty entry is still an entry.
    QByteArray out("");
    out.resize(qsizetype(size));
    qint64 total = 0;
    while (total < size) {
        // One call may return fewer bytes than asked for, so reading goes on from the offset
        // reached. 0 (early end) and -1 (error) both leave the loop with total short of size,
        // which throws below.
        const zip_int64_t got = zipLib().zip_fread(file, out.data() + total, zip_uint64_t(size - total));
        if (got <= 0)
            break;
        total += got;
    }
    zipLib().zip_fclose(file);
    if (total != size)
        throw AppError::io(QStringLiteral("ZIP: элемент архива «%1» повреждён").arg(nameOf(archive, index)));
    return out;
}

} // namespace

QList<std::pair<QString, QByteArray>> readZipEntries(const QByteArray &bytes, const ZipReadLimits &limits)
{
    auto archive = openForReading(bytes);
    const zip_int64_t count = zipLib().zip_get_num_entries(archive.get(), 0);
    // Checked first, so the limit also bounds the size list reserved next.
    if (count > limits.maxEntries)
        throw overLimit(QStringLiteral("В архиве %1 элементов — больше допустимых %2.").arg(count).arg(limits.maxEntries));
    // Every size is checked before the first entry is inflated.
    std::vector<qint64> sizes;
    sizes.reserve(size_t(std::max<zip_int64_t>(count, 0)));
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        sizes.push_back(boundedSize(archive.get(), zip_uint64_t(i), limits));
        total += sizes.back();
        // Tested after each addition, so the sum stops at the first excess. With the default 1024
        // MB, four entries of 250 MB pass (1000) and a fifth is refused (1250).
        if (total > limits.maxTotalBytes)
            throw overLimit(QStringLiteral("Содержимое архива больше допустимых %1.").arg(sizeText(limits.maxTotalBytes)));
    }
    QList<std::pair<QString, QByteArray>> out;
    for (zip_int64_t i = 0; i < count; ++i)
        out.append({nameOf(archive.get(), zip_uint64_t(i)), readIndex(archive.get(), zip_uint64_t(i), sizes[size_t(i)])});
    return out;
}

QByteArray readZipEntry(const QByteArray &bytes, const QString &name, const ZipReadLimits &limits)
{
    auto archive = openForReading(bytes);
    // Without flags the match is exact, including case and the full path inside the archive.
    const zip_int64_t index = zipLib().zip_name_locate(archive.get(), name.toUtf8().constData(), 0);
    if (index < 0)
        return QByteArray();
    // maxEntryBytes is the one limit applied here; the entry count and the total are not looked
    // at, as a single entry is inflated.
    const qint64 size = boundedSize(archive.get(), zip_uint64_t(index), limits);
    return readIndex(archive.get(), zip_uint64_t(index), size);
}

QString zipErrorText(int code)
{
    switch (code) {
    case ZIP_ER_OK:
        return QStringLiteral("ошибки нет");
    case ZIP_ER_MULTIDISK:
        return QStringLiteral("многотомные архивы не поддерживаются");
    case ZIP_ER_RENAME:
    case ZIP_ER_CLOSE:
    case ZIP_ER_WRITE:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_REMOVE:
        return QStringLiteral("не удалось записать архив");
    case ZIP_ER_SEEK:
    case ZIP_ER_READ:
    case ZIP_ER_TELL:
        return QStringLiteral("ошибка чтения файла");
    case ZIP_ER_CRC:
        return QStringLiteral("контрольная сумма не совпадает: архив повреждён");
    case ZIP_ER_NOENT:
        return QStringLiteral("файл не найден");
    case ZIP_ER_EXISTS:
        return QStringLiteral("файл уже существует");
    case ZIP_ER_OPEN:
        return QStringLiteral("не удалось открыть файл");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return QStringLiteral("сжатые данные повреждены");
    case ZIP_ER_MEMORY:
        return QStringLiteral("не хватило памяти");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("метод сжатия не поддерживается");
    case ZIP_ER_EOF:
        return QStringLiteral("файл обрывается раньше конца архива");
    case ZIP_ER_NOZIP:
        return QStringLiteral("это не zip-архив");
    case ZIP_ER_INCONS:
        return QStringLiteral("архив повреждён (оглавление не согласовано)");
    // No password is ever given to libzip here, so the three encryption codes mean the same to the
    // user.
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("зашифрованные архивы не поддерживаются");
    case ZIP_ER_RDONLY:
        return QStringLiteral("архив открыт только для чтения");
    default:
        break;
    }
    // Codes without a text of their own keep their number, so the cause can still be looked up.
    return QStringLiteral("внутренняя ошибка чтения архива (код %1)").arg(code);
}
