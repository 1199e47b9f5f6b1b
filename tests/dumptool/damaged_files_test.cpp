// The dump tool run as a process on damaged and unusual copies of the shared
// sample databases: no signal, no hang, a clear error with exit code 2, and
// never "dump OK" for a file that was not read whole.
#include "../support/test_files.h"
#include "dumped_rows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace {

const QString kExe = QStringLiteral(ORVANTA_BINARY_DIR "/bin/OrvantaMdbDump");

QString sample(const char *name)
{
    return QStringLiteral(ORVANTA_SHARED_DIR "/fixtures/mdb/") + QString::fromLatin1(name);
}

struct DumpRun {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
    QByteArray out;
    QByteArray err;
    QString outputDir;
};

// Dumps a year whose files are given as name → bytes.
DumpRun runDump(const QTemporaryDir &dir, const std::map<QString, QByteArray> &files)
{
    const QString in = dir.filePath(QStringLiteral("in"));
    DumpRun run;
    run.outputDir = dir.filePath(QStringLiteral("out"));
    QDir(in).removeRecursively();
    QDir(run.outputDir).removeRecursively();
    for (const auto &[name, bytes] : files)
        writeText(in + QLatin1Char('/') + name, bytes);
    QProcess p;
    p.start(kExe, {QStringLiteral("--input"), in, QStringLiteral("--output"), run.outputDir});
    run.finished = p.waitForFinished(60000);
    if (!run.finished)
        p.kill();
    run.status = p.exitStatus();
    run.code = p.exitCode();
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

// Standard output holds result lines only, standard error log lines only.
void expectCleanStreams(const DumpRun &run)
{
    const QRegularExpression logLine(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\[OrvantaMdbDump\\] .*$"));
    const QStringList errLines = QString::fromUtf8(run.err).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &line : errLines)
        EXPECT_TRUE(logLine.match(line).hasMatch()) << line.toStdString();
    EXPECT_LE(run.out.count("\r\n"), 1) << run.out.toStdString();
    if (run.code == 0) {
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

class DamagedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(kExe))
            GTEST_SKIP() << "the tool is not built";
        if (!QFile::exists(sample("nwind.mdb")) || !QFile::exists(sample("DateTestDatabase.mdb")))
            GTEST_SKIP() << "sample databases are missing";
        jet3 = readText(sample("nwind.mdb"));
        jet4 = readText(sample("DateTestDatabase.mdb"));
    }
    QByteArray jet3, jet4;
    QTemporaryDir dir;
};

QByteArray cutAt(const QByteArray &bytes, double fraction, bool onPageBoundary)
{
    qsizetype n = qsizetype(double(bytes.size()) * fraction);
    if (onPageBoundary)
        n = n / 4096 * 4096;
    return bytes.left(n);
}

} // namespace

TEST_F(DamagedFiles, CutFilesFailUnlessEveryUsedPageIsThere)
{
    const DumpRun whole = runDump(dir, {{QStringLiteral("ovtmain.mdb"), jet3}});
    ASSERT_EQ(whole.code, 0) << whole.err.toStdString();
    const QByteArray wholeOrders = readText(whole.outputDir + QStringLiteral("/ovtmain/Orders.json"));
    ASSERT_FALSE(wholeOrders.isEmpty());

    struct Case {
        const char *sampleName;
        const char *asFile;
        double fraction;
        bool onPage;
        bool readsWhole; // the cut lies beyond every page the file uses
    };
    const Case cases[] = {
        {"nwind", "ovtmain.mdb", 0.10, true, false},  {"nwind", "ovtmain.mdb", 0.25, true, false},
        {"nwind", "ovtmain.mdb", 0.40, true, false},  {"nwind", "ovtmain.mdb", 0.45, true, false},
        {"nwind", "ovtmain.mdb", 0.55, true, false},  {"nwind", "ovtmain.mdb", 0.90, false, false},
        {"nwind", "ovtmain.mdb", 0.90, true, true},   {"date", "data0.mdb", 0.20, true, false},
        // Its catalogue lies before the cut and it has no data table: the
        // dump needs nothing from the lost pages.
        {"date", "data0.mdb", 0.50, true, true},     {"date", "ovtmain.mdb", 0.10, true, false},
        {"date", "ovtmain.mdb", 0.33, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sampleName) + " as " + c.asFile + " at " + std::to_string(c.fraction));
        const QByteArray &source = QByteArray(c.sampleName) == "nwind" ? jet3 : jet4;
        std::map<QString, QByteArray> files{{QString::fromLatin1(c.asFile), cutAt(source, c.fraction, c.onPage)}};
        if (QByteArray(c.asFile) != "ovtmain.mdb")
            files[QStringLiteral("ovtmain.mdb")] = jet3;
        const DumpRun run = runDump(dir, files);
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.status, QProcess::NormalExit);
        expectCleanStreams(run);
        if (c.readsWhole) {
            EXPECT_EQ(run.code, 0) << run.out.toStdString();
            EXPECT_EQ(readText(run.outputDir + QStringLiteral("/ovtmain/Orders.json")), wholeOrders);
        } else {
            EXPECT_EQ(run.code, 2) << run.err.toStdString();
            EXPECT_FALSE(run.err.contains("dump OK"));
            EXPECT_FALSE(QFile::exists(run.outputDir + QStringLiteral("/manifest.json")));
        }
    }
}

// Fixed seeds, 40 flipped bits each, in every kind of page of both samples.
TEST_F(DamagedFiles, FlippedBitsEndInAnErrorOrADumpNeverInASignal)
{
    int failures = 0;
    int dumped = 0;
    for (const QByteArray *source : {&jet3, &jet4}) {
        for (unsigned seed = 0; seed < 60; ++seed) {
            QByteArray bytes = *source;
            std::mt19937 random(seed);
            for (int i = 0; i < 40; ++i) {
                const auto at = qsizetype(random() % quint32(bytes.size()));
                bytes[at] = char(bytes[at] ^ char(1 << (random() % 8)));
            }
            SCOPED_TRACE("seed " + std::to_string(seed));
            const DumpRun run = runDump(dir, {{QStringLiteral("ovtmain.mdb"), bytes}});
            ASSERT_TRUE(run.finished);
            ASSERT_EQ(run.status, QProcess::NormalExit) << "signal";
            ASSERT_TRUE(run.code == 0 || run.code == 2) << run.code;
            expectCleanStreams(run);
            (run.code == 0 ? dumped : failures) += 1;
        }
    }
    // Most flips land in pages the dump does not need; some must fail.
    EXPECT_GT(dumped, 0);
    EXPECT_GT(failures, 0);
}

// One damaged byte in a table's definition page once crashed the tool: the
// column reader stopped early and the rows reader went on to the count the
// page claimed, or the usage map came out empty and libmdb read through a
// null pointer for the first data page. Each damaged copy ends in exit code 2
// and the tool's error.
TEST_F(DamagedFiles, DamagedColumnDefinitionsEndInAnError)
{
    struct Damage {
        qsizetype offset;
        char mask;
    };
    for (const Damage &d : {Damage{8246, 0x4B}, Damage{8246, 0x01}, Damage{8247, 0x4B}}) {
        SCOPED_TRACE("offset " + std::to_string(d.offset));
        QByteArray bytes = jet4;
        bytes[d.offset] = char(bytes[d.offset] ^ d.mask);
        const DumpRun run = runDump(dir, {{QStringLiteral("ovtmain.mdb"), bytes}});
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.status, QProcess::NormalExit) << "signal";
        EXPECT_EQ(run.code, 2) << run.code;
        expectCleanStreams(run);
    }
    QByteArray bytes = jet4;
    bytes[8246] = char(bytes[8246] ^ 0x4B);
    const DumpRun run = runDump(dir, {{QStringLiteral("ovtmain.mdb"), bytes}});
    EXPECT_EQ(run.code, 2) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(run.outputDir + QStringLiteral("/manifest.json")));
}

// A row stored before a column was added holds fewer columns than the table:
// the missing ones read as null, as mdbtools' own export reads them.
TEST_F(DamagedFiles, RowWithFewerStoredColumnsReadsTheRestAsNull)
{
    const qsizetype page = 20 * 4096; // the data page of DateTest
    ASSERT_EQ(jet4.at(page), 1);
    const int offset = (uchar(jet4.at(page + 14)) | (uchar(jet4.at(page + 15)) << 8)) & 0x1fff;
    ASSERT_EQ(jet4.at(page + offset), 6);
    QByteArray bytes = jet4;
    bytes[page + offset] = 5;
    const DumpRun run = runDump(dir, {{QStringLiteral("ovtmain.mdb"), bytes}});
    ASSERT_EQ(run.code, 0) << run.out.toStdString();
    const QJsonArray rows = dumpedRows(readText(run.outputDir + QStringLiteral("/ovtmain/DateTest.json")));
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows.at(0)["IDCol"], QJsonValue(1));
    EXPECT_TRUE(rows.at(0)["TimeCol"].isNull());
    EXPECT_EQ(rows.at(0)["ShortTextCol"], QJsonValue(QStringLiteral("Hello")));
    EXPECT_EQ(rows.at(1)["TimeCol"], QJsonValue(QStringLiteral("9999-01-01T00:00:00.0000000")));
}

// The Jet 3 header names the code page; glibc knows some of them under
// other names than "CP<n>".
TEST_F(DamagedFiles, Jet3TextFollowsTheCodePageOfTheHeader)
{
    const struct {
        quint16 codePage;
        QString tableFile;
    } cases[] = {{1252, QStringLiteral("Umsätze.json")},
                 {1251, QStringLiteral("Umsдtze.json")},
                 {28595, QStringLiteral("Umsфtze.json")},
                 {20866, QStringLiteral("UmsДtze.json")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codePage);
        QByteArray bytes = jet3;
        // The header is stored encrypted with a fixed key stream: the
        // difference of the plain values is the difference of the stored.
        const quint16 diff = quint16(1252 ^ c.codePage);
        bytes[0x3C] = char(bytes[0x3C] ^ char(diff & 0xff));
        bytes[0x3D] = char(bytes[0x3D] ^ char(diff >> 8));
        const DumpRun run = runDump(dir, {{QStringLiteral("ovtmain.mdb"), bytes}});
        ASSERT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(QFile::exists(run.outputDir + QStringLiteral("/ovtmain/") + c.tableFile));
    }
}

// A number stored as NaN is no JSON: the tool writes null in its place,
// warns with the table and the row, and the rest of the table follows.
TEST_F(DamagedFiles, NotANumberIsWrittenAsNullWithItsTableAndRow)
{
    QByteArray bytes = jet3;
    // The first row of "Order Details" (order 10248, product 11): its fixed
    // columns follow each other, the Single discount 18 bytes after them.
    const QByteArray firstRow = QByteArray::fromHex("082800000b000000");
    const qsizetype at = bytes.indexOf(firstRow);
    ASSERT_GE(at, 0);
    ASSERT_EQ(bytes.indexOf(firstRow, at + 1), -1);
    ASSERT_EQ(bytes.mid(at + 18, 4), QByteArray(4, '\0')) << "the discount of the first row is 0";
    bytes.replace(at + 18, 4, QByteArray::fromHex("0000c07f"));
    const DumpRun run = runDump(dir, {{QStringLiteral("ovtmain.mdb"), bytes}});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    expectCleanStreams(run);
    const QJsonArray rows = dumpedRows(readText(run.outputDir + QStringLiteral("/ovtmain/Order Details.json")));
    ASSERT_EQ(rows.size(), 2155);
    EXPECT_EQ(rows.at(0)["OrderID"], QJsonValue(10248));
    EXPECT_TRUE(rows.at(0)["Discount"].isNull());
    EXPECT_EQ(rows.at(0)["Quantity"], QJsonValue(12));
    EXPECT_EQ(rows.at(1)["Discount"], QJsonValue(0));
    EXPECT_TRUE(QString::fromUtf8(run.err).contains(
        QStringLiteral("[OrvantaMdbDump] WARN json field Discount dt=6 ENonFiniteNumber: значение NaN не записывается "
                       "в JSON, записан null (таблица «Order Details» базы ovtmain.mdb, строка 1)\r\n")))
        << run.err.toStdString();
}

TEST_F(DamagedFiles, TextKeepsEverythingAfterAZeroCharacter)
{
    QByteArray bytes = jet3;
    const qsizetype at = bytes.indexOf("Alfreds Futterkiste");
    ASSERT_GE(at, 0);
    bytes[at + 3] = '\0';
    const DumpRun run = runDump(dir, {{QStringLiteral("ovtmain.mdb"), bytes}});
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(readText(run.outputDir + QStringLiteral("/ovtmain/Customers.json")).contains("\"Alf\\u0000eds Futterkiste\""));
}

TEST_F(DamagedFiles, FailedDumpLeavesNoManifestOfAnEarlierRun)
{
    const DumpRun first = runDump(dir, {{QStringLiteral("ovtmain.mdb"), jet4}});
    ASSERT_EQ(first.code, 0);
    ASSERT_TRUE(QFile::exists(first.outputDir + QStringLiteral("/manifest.json")));
    // Same output folder, kept this time: only the input changes.
    const QString in = dir.filePath(QStringLiteral("in"));
    writeText(in + QStringLiteral("/ovtmain.mdb"), cutAt(jet4, 0.2, true));
    QProcess p;
    p.start(kExe, {QStringLiteral("--input"), in, QStringLiteral("--output"), first.outputDir});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_FALSE(QFile::exists(first.outputDir + QStringLiteral("/manifest.json")));
}

// One damaged byte in the catalogue of the Jet 3 sample gives its tables
// empty or equal names: every one of them would land in one file. The dump
// stops with exit code 2 and a Russian message instead of "dump OK".
TEST_F(DamagedFiles, ACatalogueThatLosesTableNamesStopsTheDump)
{
    for (const char mask : {char(0x4B), char(0xFF)}) {
        SCOPED_TRACE(int(uchar(mask)));
        QByteArray bytes = jet3;
        bytes[4192] = char(bytes[4192] ^ mask);
        const DumpRun run = runDump(dir, {{QStringLiteral("ovtmain.mdb"), bytes}});
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.status, QProcess::NormalExit);
        expectCleanStreams(run);
        EXPECT_EQ(run.code, 2) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("dump OK"));
        const QString message = QString::fromUtf8(run.out).trimmed();
        EXPECT_TRUE(message.contains(QStringLiteral("каталог базы повреждён"))) << message.toStdString();
        EXPECT_FALSE(QFile::exists(run.outputDir + QStringLiteral("/manifest.json")));
    }
}
