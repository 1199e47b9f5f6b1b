#pragma once

#include "features/updates/data/package_meta.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

enum class LocalUpdateArchiveKind { program, year, unknown };

struct LocalUpdateArchiveInspection {
    QString filePath;
    LocalUpdateArchiveKind kind = LocalUpdateArchiveKind::unknown;
    bool canInstall = false;
    QStringList detailLines;
    std::optional<QString> blockReason;  // when it cannot be installed
    std::optional<QString> installNote;  // when it can
    std::optional<PackageMeta> meta;
    // The single top-level folder that holds everything, when there is one.
    std::optional<QString> contentRootPrefix;
    // Set when the archive is refused for what it would do to the disk (an
    // entry leaving its folder, too many entries, a zip bomb); such an
    // archive is never unpacked, whatever its kind.
    std::optional<QString> safetyProblem;
};

// What an archive may hold before it is refused unread. A year pack is a
// few thousand small files; a program package a few hundred megabytes.
struct UpdateArchiveLimits {
    qint64 maxEntries = 100000;
    qint64 maxTotalBytes = qint64(4) * 1024 * 1024 * 1024;
    qint64 maxEntryBytes = qint64(1) * 1024 * 1024 * 1024;
    // An entry that inflates more than this many times over its compressed
    // size, once it is larger than kRatioFloorBytes, is taken for a bomb.
    double maxCompressionRatio = 250.0;
    qint64 ratioFloorBytes = qint64(1) * 1024 * 1024;
};

// Looks into a local update archive before anything is unpacked: its kind
// from meta.json or from the names of its entries, whether it may go into
// the configured report year, the lines shown to the user, and the folder
// that is its content root. Only the central directory and meta.json are
// read; nothing is written.
class LocalUpdateArchiveInspector {
public:
    explicit LocalUpdateArchiveInspector(UpdateArchiveLimits limits = {}) : _limits(limits) {}

    // Throws AppError when the file is not a readable zip.
    LocalUpdateArchiveInspection inspectFile(int configuredYear, const QString &path) const;
    LocalUpdateArchiveInspection inspectBytes(const QByteArray &bytes, int configuredYear,
                                              const QString &path) const;

    // The extract folder joined with the prefix and normalised, or the
    // folder unchanged without a prefix.
    static QString resolveContentRoot(const QString &extractFolder, const std::optional<QString> &prefix);

    static QString kindLabel(LocalUpdateArchiveKind kind);

    // The bounds alone, read from the central directory before anything is
    // inflated or written: the number of entries, each entry's and the
    // whole content's size, the compression ratio, names that would leave
    // the folder they are unpacked into, and symbolic links. Throws an
    // argument error (no argument name: a format failure of the archive)
    // with the reason, or AppError when the bytes are not a readable zip.
    void requireSafeFile(const QString &path) const;
    void requireSafeBytes(const QByteArray &bytes, const QString &path) const;

private:
    UpdateArchiveLimits _limits;
};
