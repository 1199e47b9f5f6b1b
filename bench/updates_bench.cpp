// Updates at realistic sizes, each beside the bare tool in the same run:
// - a verified download of a 200 MB package from an HTTPS server on
//   127.0.0.1 (streamed to a file and hashed on the way) against curl
//   fetching the same file; the growth of resident memory shows that the
//   package never sits in memory;
// - unpacking a 200 MB archive of 3,000 files against unzip.
#include "features/updates/data/remote_update_server.h"
#include "features/updates/data/zip_extract_service.h"
#include "support/test_certificate_authority.h"

#include "bench_report.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <zip.h>

#include <fstream>
#include <random>
#include <thread>

namespace {

// 209,715,200 bytes, exactly 200 pieces of 1 MiB. The archive is sized from the same constant, so
// all four benchmarks report their throughput against one figure.
constexpr qint64 kPackageBytes = 200LL * 1024 * 1024;

// Reads the first word of each line until the resident size label turns up, and returns its number
// in kB. Where the file or the label does not exist the result is 0, and the reported growth is
// then 0 too.
qint64 residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    qint64 value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        // Drops the rest of the line, so that the next read starts at a label and not at a value
        // or a unit.
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// The package file, written once per run in pieces of random bytes.
QString packageFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("package.zip");
    // Both download benchmarks ask for this file; the second one gets the copy already on disk.
    if (QFile::exists(path))
        return path;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The fixed seed gives the same bytes, and so the same hash, in each run. Despite its name the
    // file is raw random data, not an archive; here it is only transferred and hashed.
    std::mt19937_64 random(7);
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < kPackageBytes; written += piece.size()) {
        // The piece starts uninitialised and is filled 8 bytes at a time. Its size, 1,048,576,
        // divides by 8, so no byte is left unset.
        for (qsizetype i = 0; i + 8 <= piece.size(); i += 8) {
            const quint64 r = random();
            memcpy(piece.data() + i, &r, 8);
        }
        f.write(piece);
    }
    return path;
}

// An HTTPS server on its own thread, ready for requests when the constructor returns. The handler
// and the thread both capture this, so the object must stay at one address until the destructor
// has joined the thread.
struct PackageServer {
    explicit PackageServer(const QString &file) : path(file)
    {
        const TestCertificateAuthority &ca = TestCertificateAuthority::shared();
        server = std::make_unique<httplib::SSLServer>(ca.serverCertificateFile().toLocal8Bit().constData(),
                                                      ca.serverKeyFile().toLocal8Bit().constData());
        server->Get("/update/bin/package.zip", [this](const httplib::Request &, httplib::Response &res) {
            // The content provider runs after this handler has returned, so it shares ownership of
            // the open file. Each request opens its own QFile and therefore has its own read
            // position.
            auto in = std::make_shared<QFile>(path);
            in->open(QIODevice::ReadOnly);
            res.set_content_provider(size_t(in->size()), "application/zip",
                                     [in](size_t offset, size_t length, httplib::DataSink &sink) {
                                         in->seek(qint64(offset));
                                         // Hands out at most 1 MiB per call, and httplib calls
                                         // again with a higher offset until the declared size is
                                         // sent. The server lives in the measured process, so
                                         // larger pieces would show up in the resident memory
                                         // figure.
                                         const QByteArray bytes = in->read(qint64(std::min<size_t>(length, 1 << 20)));
                                         sink.write(bytes.constData(), size_t(bytes.size()));
                                         return true;
                                     });
        });
        // The port is bound before the thread starts, so url() has the final number as soon as
        // construction ends.
        port = server->bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server->listen_after_bind(); });
        // Waits for the listener to run, which keeps its startup out of the timed loops.
        while (!server->is_running())
            std::this_thread::yield();
    }
    ~PackageServer()
    {
        // The stop makes listen_after_bind return; a join before it would wait forever.
        server->stop();
        thread.join();
    }
    QString url() const { return QStringLiteral("https://127.0.0.1:%1/update/bin/package.zip").arg(port); }

    QString path;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
};

QTemporaryDir &workDir()
{
    // Created on first use and deleted with its contents at program exit. Sharing one directory
    // lets benchmarks reuse the package and the archive.
    static QTemporaryDir dir;
    return dir;
}

void BM_VerifiedDownload(benchmark::State &state)
{
    const QString package = packageFile(workDir());
    QFile f(package);
    f.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Streams the file through the hash instead of loading it, so the package does not enter
    // memory before the baseline is taken.
    hash.addData(&f);
    const QString expected = QString::fromLatin1(hash.result().toHex());
    PackageServer server(package);
    // Declared after the server, so it is destroyed first, while the server is still running.
    OrvantaHttpClient client;
    const RemoteUpdateServer updates(client, UpdateConstants(QStringLiteral("https://127.0.0.1:%1/update/").arg(server.port)),
                                     TestCertificateAuthority::shared().caFile());
    // Taken once the server runs and the expected hash is known, so neither counts as growth.
    const qint64 before = residentKb();
    qint64 peak = 0;
    for (auto _ : state) {
        const QString target = workDir().filePath("download/program.zip");
        updates.downloadVerified(server.url(), target, expected, QStringLiteral("key"));
        // Read after each download has returned, with the largest growth kept. The start value of
        // 0 means that a drop below the baseline is reported as 0.
        peak = std::max(peak, residentKb() - before);
        QFile::remove(target);
    }
    state.SetBytesProcessed(state.iterations() * kPackageBytes);
    // The readings are in kB, so 2,048 becomes 2.0 MiB.
    state.counters["rss_growth_MiB"] = double(peak) / 1024.0;
}
// A fixed count of three moves 600 MiB; otherwise the library would choose the number of
// iterations itself.
BENCHMARK(BM_VerifiedDownload)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CurlSameFile(benchmark::State &state)
{
    const QString package = packageFile(workDir());
    PackageServer server(package);
    for (auto _ : state) {
        QProcess curl;
        // The certificate comes from the test authority, so curl has to be given that authority's
        // file to accept it. Process start is part of the measured time.
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--cacert"),
                                            TestCertificateAuthority::shared().caFile(), QStringLiteral("-o"),
                                            workDir().filePath("curl.zip"), server.url()});
        // -1 removes the default limit of 30 seconds.
        curl.waitForFinished(-1);
        if (curl.exitCode() != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * kPackageBytes);
}
BENCHMARK(BM_CurlSameFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// 3,000 files of about 70 KB each, half of them compressible text.
QString archiveFile()
{
    const QString path = workDir().filePath("archive.zip");
    if (QFile::exists(path))
        return path;
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    std::mt19937_64 random(3);
    // Integer division gives 69,905 bytes per file, 209,715,000 in total, 200 bytes less than the
    // package.
    const qint64 each = kPackageBytes / 3000;
    for (int i = 0; i < 3000; ++i) {
        // The last argument of zip_source_buffer passes ownership to libzip, which releases the
        // block with free(), hence malloc. libzip reads the blocks only in zip_close, so all 3,000
        // stay in memory until then.
        auto *bytes = static_cast<char *>(malloc(size_t(each)));
        for (qint64 j = 0; j < each; ++j)
            bytes[j] = i % 2 ? char('a' + j % 26) : char(random());
        zip_source_t *src = zip_source_buffer(z, bytes, zip_uint64_t(each), 1);
        // Files spread over 40 folders, 75 in each. As 40 is even, odd folders get only the
        // repeating alphabet and even ones only random bytes.
        zip_file_add(z, QStringLiteral("forms/%1/file_%2.bin").arg(i % 40).arg(i).toUtf8().constData(), src, 0);
    }
    // Compression and writing happen here; before this call the archive is not on disk.
    zip_close(z);
    return path;
}

void BM_Extract(benchmark::State &state)
{
    const QString archive = archiveFile();
    for (auto _ : state) {
        const QString out = workDir().filePath("extract");
        ZipExtractService().extractZipToDirectory(out, archive);
        // Deleting the output is not timed, and it lets each iteration unpack into a directory
        // that does not exist yet.
        state.PauseTiming();
        QDir(out).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kPackageBytes);
}
BENCHMARK(BM_Extract)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UnzipSameArchive(benchmark::State &state)
{
    const QString archive = archiveFile();
    for (auto _ : state) {
        const QString out = workDir().filePath("unzip");
        QProcess unzip;
        // -o overwrites without asking. A question from unzip would never be answered, and the
        // wait below has no time limit.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), archive, QStringLiteral("-d"), out});
        unzip.waitForFinished(-1);
        state.PauseTiming();
        QDir(out).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kPackageBytes);
}
BENCHMARK(BM_UnzipSameArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // No widgets are created, so the core application is enough and no display is needed.
    QCoreApplication app(argc, argv);
    return bench_report::runAll(argc, argv);
}
