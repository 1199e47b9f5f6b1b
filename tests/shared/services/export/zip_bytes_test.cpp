#include "shared/services/export/zip_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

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
        const auto nameLength = qsizetype(readLe(zip, at + 28, 2));
        out.append({int(readLe(zip, at + 5, 1)), readLe(zip, at + 38, 4) >> 16,
                    QString::fromUtf8(zip.mid(at + 46, nameLength))});
    }
    return out;
}

} // namespace

TEST(ZipBytes, EntriesAreReadableFilesForAnUnzipProgram)
{
    const QByteArray zip = buildZipBytes({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                                          {QStringLiteral("word/document.xml"), "<w:document/>"},
                                          {QStringLiteral("word/empty.xml"), QByteArray()}});
    const QList<CentralEntry> entries = centralDirectory(zip);
    ASSERT_EQ(entries.size(), 3);
    for (const CentralEntry &e : entries) {
        EXPECT_EQ(e.madeBySystem, 3) << e.name.toStdString(); // Unix
        EXPECT_EQ(e.mode, 0100644u) << e.name.toStdString();
    }
    EXPECT_EQ(readZipEntry(zip, QStringLiteral("word/document.xml")), QByteArray("<w:document/>"));
}
