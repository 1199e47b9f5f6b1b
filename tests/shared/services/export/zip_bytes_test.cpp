/*
 * Checks the zip writer and reader against the raw bytes of the format as well as against each
 * other. Archives are built in memory; centralDirectory then reads their headers by fixed offsets,
 * and withSpoiltEntry damages one entry to show which data a read touches. Refusals are compared
 * by their exact Russian message, which failureOf takes from the AppError thrown.
 */
#include "shared/services/export/zip_bytes.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

// Zip numbers are little-endian, so the loop starts at the last byte: 34 12 in hex gives 0x12 and
// then 0x1234. The cast to an unsigned byte stops values from 0x80 up from being sign-extended
// over the higher bits.
std::uint32_t readLe(const QByteArray &bytes, qsizetype at, int size)
{
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | std::uint8_t(bytes.at(at + i));
    return v;
}

struct CentralEntry {
    int madeBySystem;
    std::uint32_t mode;
    QString name;
};

// The central directory as an unzip program reads it: the system the entry
// was made on and the file mode in the upper half of the external attributes.
QList<CentralEntry> centralDirectory(const QByteArray &zip)
{
    QList<CentralEntry> out;
    const QByteArray signature("PK\x01\x02", 4);
    for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
        // Offsets count from the signature: the name length is at 28, the system at 5 (the upper
        // byte of "version made by"), the external attributes at 38, and the name follows the 46
        // fixed bytes.
        const auto nameLength = qsizetype(readLe(zip, at + 28, 2));
        out.append({int(readLe(zip, at + 5, 1)), readLe(zip, at + 38, 4) >> 16,
                    QString::fromUtf8(zip.mid(at + 46, nameLength))});
    }
    return out;
}

// The archive with the compressed data of one entry spoilt: reading that
// entry fails, so an entry never read is one whose data was never inflated.
QByteArray withSpoiltEntry(const QByteArray &zip, const QString &name)
{
    QByteArray out = zip;
    const QByteArray signature("PK\x03\x04", 4);
    for (qsizetype at = out.indexOf(signature); at >= 0; at = out.indexOf(signature, at + 4)) {
        // The local header has its own layout: compressed size at 18, name length at 26, extra
        // length at 28. The data starts after 30 fixed bytes, the name and the extra field.
        const auto nameLength = qsizetype(readLe(out, at + 26, 2));
        const auto extraLength = qsizetype(readLe(out, at + 28, 2));
        const auto compressed = qsizetype(readLe(out, at + 18, 4));
        if (QString::fromUtf8(out.mid(at + 30, nameLength)) != name)
            continue;
        const qsizetype data = at + 30 + nameLength + extraLength;
        // XOR with a nonzero value changes every byte it touches. The length stays the same, so
        // the headers and the offsets of other entries still hold.
        for (qsizetype i = data + compressed / 4; i < data + compressed / 2; ++i)
            out[i] = char(out.at(i) ^ 0x5a);
        return out;
    }
    ADD_FAILURE() << "no entry " << name.toStdString();
    return out;
}

// Returns an empty string when nothing is thrown, which then fails the comparison with the
// expected message. Exceptions of other types pass through.
QString failureOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const AppError &e) {
        EXPECT_EQ(e.kind(), AppError::Kind::InvalidArgument) << e.message().toStdString();
        return e.message();
    }
    return {};
}

} // namespace

// An archive from outside is bounded by its directory before anything is
// inflated: entries, each entry's size and the whole. One entry is read
// without inflating any other.
TEST(ZipBytes, ReadsAreBoundedAndReadOnlyWhatIsAsked)
{
    // Sizes in the messages are rounded up to whole units of 1024 bytes: 200000 gives 196, 3000
    // gives 3 and 100000 gives 98. The entries add up to 203000 bytes, just over the total of
    // 200000 set below.
    const QByteArray media(200000, 'm');
    const QByteArray zip = buildZipBytes({{QStringLiteral("word/document.xml"), QByteArray(3000, 'd')},
                                          {QStringLiteral("word/media/big.bin"), media},
                                          {QStringLiteral("word/empty.xml"), QByteArray()}});
    const struct {
        const char *name;
        std::function<void()> read;
        QString refusal;
    } cases[] = {
        {"one entry beyond its bound",
         [&] { readZipEntry(zip, QStringLiteral("word/document.xml"), ZipReadLimits{.maxEntryBytes = 2048}); },
         QStringLiteral("Элемент архива «word/document.xml» занимает 3 КБ — больше допустимых 2 КБ.")},
        {"any entry beyond its bound", [&] { readZipEntries(zip, ZipReadLimits{.maxEntryBytes = 100000}); },
         QStringLiteral("Элемент архива «word/media/big.bin» занимает 196 КБ — больше допустимых 98 КБ.")},
        {"the whole beyond its bound", [&] { readZipEntries(zip, ZipReadLimits{.maxTotalBytes = 200000}); },
         QStringLiteral("Содержимое архива больше допустимых 196 КБ.")},
        {"too many entries", [&] { readZipEntries(zip, ZipReadLimits{.maxEntries = 2}); },
         QStringLiteral("В архиве 3 элементов — больше допустимых 2.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(c.read), c.refusal);
    }

    const QByteArray spoilt = withSpoiltEntry(zip, QStringLiteral("word/media/big.bin"));
    // Must hold for the next check to mean anything: if the damage went unnoticed, reading the
    // other entry would prove nothing.
    EXPECT_THROW(readZipEntries(spoilt), AppError) << "the spoilt entry is really spoilt";
    EXPECT_EQ(readZipEntry(spoilt, QStringLiteral("word/document.xml")), QByteArray(3000, 'd'));
    // An empty entry and a missing one are both empty, so callers tell them apart by isNull.
    const QByteArray empty = readZipEntry(zip, QStringLiteral("word/empty.xml"));
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(readZipEntry(zip, QStringLiteral("word/none.xml")).isNull());
}

TEST(ZipBytes, WhatLibzipSaysIsToldInRussian)
{
    try {
        readZipEntries("these are notes, not an archive");
        // Reached only if the read returns without throwing.
        ADD_FAILURE() << "not an archive";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ZIP: архив не читается: это не zip-архив"));
        // The detail keeps the library's English text next to the translated message.
        EXPECT_EQ(e.detail(), QStringLiteral("Not a zip archive"));
    }
}

TEST(ZipBytes, EntriesAreReadableFilesForAnUnzipProgram)
{
    const QByteArray zip = buildZipBytes({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                                          {QStringLiteral("word/document.xml"), "<w:document/>"},
                                          {QStringLiteral("word/empty.xml"), QByteArray()}});
    const QList<CentralEntry> entries = centralDirectory(zip);
    ASSERT_EQ(entries.size(), 3);
    for (const CentralEntry &e : entries) {
        EXPECT_EQ(e.madeBySystem, 3) << e.name.toStdString(); // Unix
        // In octal, 0100000 marks a regular file and 0644 lets the owner write and everyone read.
        // The empty entry must carry the same mode.
        EXPECT_EQ(e.mode, 0100644u) << e.name.toStdString();
    }
    EXPECT_EQ(readZipEntry(zip, QStringLiteral("word/document.xml")), QByteArray("<w:document/>"));
}
