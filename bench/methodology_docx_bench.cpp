// Memory of the methodology document conversion for a small Word document
// that carries one very large picture: a 400 KB .docx whose media entry
// inflates to 400 MB. The conversion must read the document part alone, so
// its peak stays near what libzip itself needs to read that one part (the
// bare figure), far from what reading every entry would take.

#include "bench_report.h"

#include "features/methodology_documents/domain/docx_to_markdown_converter.h"
#include "shared/services/export/zip_bytes.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr qint64 kMediaBytes = qint64(400) * 1024 * 1024;

QByteArray documentXml()
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                   "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    for (int i = 0; i < 2000; ++i)
        x += "<w:p><w:r><w:t>Строка указаний номер " + QByteArray::number(i) + "</w:t></w:r></w:p>";
    return x + "</w:body></w:document>";
}

// The document on disk, made once: the picture is zeros, which deflate to
// about a thousandth of their size.
const QString &documentPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("указания.docx"));
        QByteArray zip;
        {
            const QByteArray media(qsizetype(kMediaBytes), '\0');
            zip = buildZipBytes({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                                 {QStringLiteral("word/media/image1.png"), media},
                                 {QStringLiteral("word/document.xml"), documentXml()}});
        }
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        file.write(zip);
        return p;
    }();
    return path;
}

double statusMegabytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

// The process's peak resident size while the work runs (the peak is reset
// to the current size first).
template <typename Work>
double peakMegabytes(Work work)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    work();
    return statusMegabytes("VmHWM:");
}

// Bare libzip: the one entry read straight into a buffer.
qint64 bareReadDocumentXml(const QString &path)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return -1;
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat(zip, "word/document.xml", 0, &st);
    std::unique_ptr<char[]> buffer(new char[st.size]);
    zip_file_t *file = zip_fopen(zip, "word/document.xml", 0);
    const zip_int64_t read = file ? zip_fread(file, buffer.get(), st.size) : -1;
    if (file)
        zip_fclose(file);
    zip_discard(zip);
    return read;
}

void BM_DocxWithLargePicture(benchmark::State &state)
{
    const QString &path = documentPath();
    double ours = 0, bare = 0, everyEntry = 0;
    qint64 chars = 0;
    for (auto _ : state) {
        // Interleaved, so that both see the same machine.
        ours = peakMegabytes([&] { chars = DocxToMarkdownConverter().convertFileToMarkdown(path).size(); });
        bare = peakMegabytes([&] { benchmark::DoNotOptimize(bareReadDocumentXml(path)); });
        // What reading every entry first costs, for comparison.
        everyEntry = peakMegabytes([&] {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
            benchmark::DoNotOptimize(
                readZipEntries(bytes, ZipReadLimits{.maxEntryBytes = kMediaBytes * 2, .maxTotalBytes = kMediaBytes * 2})
                    .size());
        });
        benchmark::DoNotOptimize(chars);
    }
    state.counters["docx_kb"] = double(QFileInfo(path).size()) / 1024.0;
    state.counters["ours_peak_mb"] = ours;
    state.counters["bare_peak_mb"] = bare;
    state.counters["every_entry_peak_mb"] = everyEntry;
    state.counters["markdown_chars"] = double(chars);
    bench_report::setRatio(state, ours, bare);
    std::printf("peak resident: conversion %.1f MB, bare libzip %.1f MB, every entry %.1f MB; ratio ours/bare %.2f\n", ours,
                bare, everyEntry, bare > 0 ? ours / bare : 0.0);
}
BENCHMARK(BM_DocxWithLargePicture)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench_report::runAll(argc, argv);
}
