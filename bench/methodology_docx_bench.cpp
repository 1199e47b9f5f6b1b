// Memory of the methodology document conversion for a small Word document
// that carries one very large picture: a 400 KB .docx whose media entry
// inflates to 400 MB. The conversion must read the document part alone, so
// its peak stays near what libzip itself needs to read that one part (the
// bare figure), far from what reading every entry would take.
//
// And the ragged table: N rows, the first of N empty cells and the others
// of one cell each, which padding turns into N × N cells. At the bound of
// a million cells (N = 1 000) it converts with its padding; beyond it
// (N = 3 000, 10 000, 20 000) it must be refused in well under a second,
// the peak growing with the file, not with N × N.

#include "bench_report.h"

#include "core/utils/app_error.h"

#include "features/methodology_documents/domain/docx_to_markdown_converter.h"
#include "shared/services/export/zip_bytes.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <algorithm>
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

QByteArray raggedDocumentXml(int n)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                   "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                   "<w:body><w:tbl><w:tr>";
    for (int i = 0; i < n; ++i)
        x += "<w:tc><w:p/></w:tc>";
    x += "</w:tr>";
    for (int i = 1; i < n; ++i)
        x += "<w:tr><w:tc><w:p/></w:tc></w:tr>";
    return x + "</w:tbl></w:body></w:document>";
}

void BM_DocxRaggedTable(benchmark::State &state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("таблица.docx"));
    const QByteArray xml = raggedDocumentXml(n);
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(buildZipBytes({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                                  {QStringLiteral("word/document.xml"), xml}}));
    }
    // Freed memory stays with the process between iterations: the growth
    // counts from before the first one.
    const double before = statusMegabytes("VmRSS:");
    double peak = 0;
    qint64 chars = 0;
    bool refused = false;
    for (auto _ : state) {
        peak = std::max(peak, peakMegabytes([&] {
            try {
                chars = DocxToMarkdownConverter().convertFileToMarkdown(path).size();
                refused = false;
            } catch (const AppError &) {
                chars = 0;
                refused = true;
            }
        }));
        benchmark::DoNotOptimize(chars);
    }
    state.counters["docx_kb"] = double(QFileInfo(path).size()) / 1024.0;
    state.counters["document_xml_kb"] = double(xml.size()) / 1024.0;
    state.counters["peak_mb"] = peak;
    state.counters["peak_growth_mb"] = peak - before;
    state.counters["markdown_chars"] = double(chars);
    state.counters["refused"] = refused ? 1 : 0;
    std::printf("ragged table %d x %d: %s, peak resident %.1f MB (%.1f MB above the start)\n", n, n,
                refused ? "refused" : "converted", peak, peak - before);
}
BENCHMARK(BM_DocxRaggedTable)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench_report::runAll(argc, argv);
}
