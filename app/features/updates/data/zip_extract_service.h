#pragma once

#include <QString>

// Unpacks update packages into a staging folder. Entries are written one at
// a time, streamed; nothing is written outside the destination: entries with
// absolute names, drive letters or ".." climbing above it, and symbolic
// links, are passed over. An archive that declares more than 4 GiB of
// content is refused before anything is written, and an entry that inflates
// beyond its declared size fails the extraction. Of an entry's mode only the
// execute bits of entries made on Unix are kept (a program's executables).
class ZipExtractService {
public:
    static constexpr qint64 kMaxDeclaredBytes = qint64(4) * 1024 * 1024 * 1024;

    // Throws AppError for an unreadable archive or a failed write; entries
    // written before a failure stay.
    void extractZipToDirectory(const QString &destination, const QString &zipPath) const;
};

// The folder of an unpacked program package that holds the program: the
// staging folder itself when it looks like a program root or holds files at
// its top, else its only sub-folder when that looks like one.
QString resolveProgramStagingContentRoot(const QString &stagingDirectory);

// A program root holds the "orvanta" executable (or "orvanta.exe"), or a
// "data" folder with the program's assets.
bool looksLikeProgramRoot(const QString &directory);
