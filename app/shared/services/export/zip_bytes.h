#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// In-memory ZIP archives over libzip, for the Office Open XML packages.

// What a document read from outside may hold before it is refused unread:
// sizes as the archive's directory declares them, checked before anything is
// inflated, and never exceeded while reading (an entry is read at most up to
// its declared size).
struct ZipReadLimits {
    qint64 maxEntries = 100000;
    qint64 maxEntryBytes = qint64(256) * 1024 * 1024;
    qint64 maxTotalBytes = qint64(1024) * 1024 * 1024;
};

// Builds an archive from (entry name, content) pairs in the given order,
// each entry deflated. Throws AppError on a libzip failure.
QByteArray buildZipBytes(const QList<std::pair<QString, QByteArray>> &entries);

// Reads every entry of an archive, in archive order. Throws AppError when the
// bytes are not a readable archive or hold more than the limits allow.
QList<std::pair<QString, QByteArray>> readZipEntries(const QByteArray &bytes, const ZipReadLimits &limits = {});

// One entry's content, or a null array when the archive has no such entry.
// No other entry is inflated. Throws AppError when the entry is larger than
// the limits allow.
QByteArray readZipEntry(const QByteArray &bytes, const QString &name, const ZipReadLimits &limits = {});

// The user's words for a libzip error code (ZIP_ER_*): libzip's own texts are
// English and stay in the log.
QString zipErrorText(int code);
