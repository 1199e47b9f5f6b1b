#include "shared/services/export/zip_bytes.h"

#include "core/utils/app_error.h"

#include "core/utils/zip_library.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A regular file, read and write for its owner, read for everyone else.
constexpr zip_uint32_t kEntryMode = 0100644;

AppError zipError(const QString &what, zip_error_t *error)
{
    return AppError::io(QStringLiteral("ZIP: %1: %2").arg(what, QString::fromUtf8(zipLib().zip_error_strerror(error))));
}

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
            const QString reason = QString::fromUtf8(zipLib().zip_strerror(archive));
            zipLib().zip_discard(archive);
            throw AppError::io(QStringLiteral("ZIP: %1: %2").arg(name, reason));
        }
        const zip_int64_t index = zipLib().zip_file_add(archive, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zipLib().zip_source_free(src);
            const QString reason = QString::fromUtf8(zipLib().zip_strerror(archive));
            zipLib().zip_discard(archive);
            throw AppError::io(QStringLiteral("ZIP: %1: %2").arg(name, reason));
        }
        zipLib().zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
        // An entry made from memory has no file mode; left at 0, unzip makes
        // files nobody may read. A document's parts are plain files.
        zipLib().zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, kEntryMode << 16);
    }
    if (zipLib().zip_close(archive) < 0) {
        const QString reason = QString::fromUtf8(zipLib().zip_strerror(archive));
        zipLib().zip_discard(archive);
        throw AppError::io(QStringLiteral("ZIP: запись: ") + reason);
    }
    if (zipLib().zip_source_open(raw) < 0)
        throw AppError::io(QStringLiteral("ZIP: чтение буфера"));
    QByteArray out;
    zipLib().zip_source_seek(raw, 0, SEEK_END);
    const zip_int64_t size = zipLib().zip_source_tell(raw);
    zipLib().zip_source_seek(raw, 0, SEEK_SET);
    if (size > 0) {
        out.resize(qsizetype(size));
        const zip_int64_t got = zipLib().zip_source_read(raw, out.data(), zip_uint64_t(size));
        if (got != size) {
            zipLib().zip_source_close(raw);
            throw AppError::io(QStringLiteral("ZIP: чтение буфера"));
        }
    }
    zipLib().zip_source_close(raw);
    return out;
}

namespace {

struct ArchiveCloser {
    void operator()(zip_t *z) const
    {
        if (z)
            zipLib().zip_discard(z);
    }
};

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

QByteArray readIndex(zip_t *archive, zip_uint64_t index)
{
    zip_stat_t st;
    zipLib().zip_stat_init(&st);
    if (zipLib().zip_stat_index(archive, index, 0, &st) < 0)
        throw AppError::io(QStringLiteral("ZIP: ") + QString::fromUtf8(zipLib().zip_strerror(archive)));
    zip_file_t *file = zipLib().zip_fopen_index(archive, index, 0);
    if (!file)
        throw AppError::io(QStringLiteral("ZIP: ") + QString::fromUtf8(zipLib().zip_strerror(archive)));
    QByteArray out;
    out.resize(qsizetype(st.size));
    zip_int64_t total = 0;
    while (total < zip_int64_t(st.size)) {
        const zip_int64_t got = zipLib().zip_fread(file, out.data() + total, zip_uint64_t(zip_int64_t(st.size) - total));
        if (got <= 0)
            break;
        total += got;
    }
    zipLib().zip_fclose(file);
    if (total != zip_int64_t(st.size))
        throw AppError::io(QStringLiteral("ZIP: запись архива повреждена"));
    return out;
}

} // namespace

QList<std::pair<QString, QByteArray>> readZipEntries(const QByteArray &bytes)
{
    auto archive = openForReading(bytes);
    QList<std::pair<QString, QByteArray>> out;
    const zip_int64_t count = zipLib().zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zipLib().zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        out.append({QString::fromUtf8(name ? name : ""), readIndex(archive.get(), zip_uint64_t(i))});
    }
    return out;
}

QByteArray readZipEntry(const QByteArray &bytes, const QString &name)
{
    auto archive = openForReading(bytes);
    const zip_int64_t index = zipLib().zip_name_locate(archive.get(), name.toUtf8().constData(), 0);
    if (index < 0)
        return QByteArray();
    return readIndex(archive.get(), zip_uint64_t(index));
}
