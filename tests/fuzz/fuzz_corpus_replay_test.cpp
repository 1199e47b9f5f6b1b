#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#define ORVANTA_FUZZ_ENTRY(name) extern "C" int fuzzEntry_##name(const uint8_t *data, size_t size);
ORVANTA_FUZZ_ENTRY(formula)
ORVANTA_FUZZ_ENTRY(ovt)
ORVANTA_FUZZ_ENTRY(frs)
ORVANTA_FUZZ_ENTRY(cnd)
ORVANTA_FUZZ_ENTRY(transfer)

// Each input of a target's corpus runs through the target's entry point; a
// fault shows as a crash of this test (or a sanitizer report in that suite).
TEST(FuzzCorpusReplay, EveryCorpusInputReadsWithoutFault)
{
    const struct {
        const char *target;
        int (*entry)(const uint8_t *, size_t);
    } targets[] = {
        {"formula", fuzzEntry_formula}, {"ovt", fuzzEntry_ovt},           {"frs", fuzzEntry_frs},
        {"cnd", fuzzEntry_cnd},         {"transfer", fuzzEntry_transfer},
    };
    for (const auto &t : targets) {
        SCOPED_TRACE(t.target);
        const QDir corpus(QStringLiteral(ORVANTA_SOURCE_DIR "/fuzz/corpus/") + QLatin1String(t.target));
        const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
        EXPECT_FALSE(names.isEmpty());
        for (const QString &name : names) {
            SCOPED_TRACE(name.toStdString());
            QFile file(corpus.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            EXPECT_EQ(t.entry(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())), 0);
        }
        // The empty input too: every target starts from it.
        EXPECT_EQ(t.entry(nullptr, 0), 0);
    }
}
