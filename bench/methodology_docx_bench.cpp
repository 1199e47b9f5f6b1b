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
//
// And the documents at the conversion's bounds: the largest that converts
// (ragged tables at the document's bound of padded cells, a million empty
// paragraphs, text up to the Markdown's bound), a part filled to its bound
// with text or with the smallest elements, a row just within the bound of
// a table; and each that is refused: ragged tables past the document's
// bound, two rows of a million cells, Markdown past its bound. Within the
// bounds a document must convert in about 2 s and 1 GB; every refusal
// must come within 1 s. Bare libzip reading the same document part is
// measured beside each.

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
#include <chrono>
#include <cstdio>
#include <functional>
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

// The document part with the given body.
QByteArray withBody(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
           + body + "</w:body></w:document>";
}

// A first row of 1 000 empty cells over 999 rows of one: a million cells
// once padded, the bound of one table.
QByteArray raggedTablesBody(int tables)
{
    QByteArray table = "<w:tbl><w:tr>";
    for (int i = 0; i < 1000; ++i)
        table += "<w:tc><w:p/></w:tc>";
    table += "</w:tr>";
    for (int i = 1; i < 1000; ++i)
        table += "<w:tr><w:tc><w:p/></w:tc></w:tr>";
    table += "</w:tbl>";
    QByteArray body;
    body.reserve(table.size() * tables);
    for (int i = 0; i < tables; ++i)
        body += table;
    return body;
}

// Rows of empty cells as Word writes them, 55 bytes a cell.
QByteArray wideRowsBody(int rows, int cells)
{
    QByteArray body = "<w:tbl>";
    body.reserve(qsizetype(rows) * cells * 47 + 64);
    for (int r = 0; r < rows; ++r) {
        body += "<w:tr>";
        for (int c = 0; c < cells; ++c)
            body += "<w:tc><w:tcPr/><w:p><w:r><w:t></w:t></w:r></w:p></w:tc>";
        body += "</w:tr>";
    }
    return body + "</w:tbl>";
}

// Paragraphs of about 1 000 characters of the phrase, as many as give
// `chars` characters of Markdown or, with Cyrillic text, fill the document
// part up to `xmlBytes`.
QByteArray textBody(const QByteArray &phrase, qint64 chars, qint64 xmlBytes)
{
    QByteArray text;
    while (text.size() < 1000)
        text += phrase;
    text = text.trimmed();
    const QByteArray paragraph = "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
    const qint64 count = std::min(chars / (QString::fromUtf8(text).size() + 2), xmlBytes / paragraph.size());
    QByteArray body;
    body.reserve(qsizetype(count * paragraph.size()));
    for (qint64 i = 0; i < count; ++i)
        body += paragraph;
    return body;
}

// Most characters of Markdown a byte of the part can give.
QByteArray latinText(qint64 chars)
{
    return textBody("The figure is taken from the records of the year. ", chars, qint64(1) << 40);
}

// The piece as many times as fit in `bytes`.
QByteArray repeated(const QByteArray &piece, qint64 bytes)
{
    QByteArray out;
    out.reserve(qsizetype(bytes));
    for (qint64 i = 0; i < bytes / piece.size(); ++i)
        out += piece;
    return out;
}

QByteArray emptyParagraphsBody(int paragraphs)
{
    QByteArray body;
    for (int i = 0; i < paragraphs; ++i)
        body += "<w:p/>";
    return body;
}

// The padded tables' Markdown, in characters: a row of 1 000 empty cells
// is 3 001 characters and a line end, the separator 6 001 and one.
constexpr qint64 kRaggedTableChars = 1000 * 3002 + 6002 + 1;

struct Outcome {
    double ms = 0;
    double peakMb = 0;
    qint64 chars = 0;
    QString refusal;
};

Outcome convertTimed(const QString &path)
{
    Outcome out;
    out.peakMb = peakMegabytes([&] {
        const auto start = std::chrono::steady_clock::now();
        try {
            out.chars = DocxToMarkdownConverter().convertFileToMarkdown(path).size();
        } catch (const AppError &e) {
            out.refusal = e.message();
        }
        out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    });
    return out;
}

void BM_DocxAtTheBounds(benchmark::State &state, const char *label, const std::function<QByteArray()> &body)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("документ.docx"));
    qint64 xmlBytes = 0;
    {
        const QByteArray xml = withBody(body());
        xmlBytes = xml.size();
        const QByteArray zip = buildZipBytes(
            {{QStringLiteral("[Content_Types].xml"), "<Types/>"}, {QStringLiteral("word/document.xml"), xml}});
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(zip);
    }
    const double before = statusMegabytes("VmRSS:");
    Outcome ours;
    double bareMs = 0, bareMb = 0, worstMs = 0, worstMb = 0;
    bench_report::Turns turns;
    for (auto _ : state) {
        turns.run([&] { ours = convertTimed(path); },
                  [&] {
                      bareMb = peakMegabytes([&] {
                          const auto start = std::chrono::steady_clock::now();
                          benchmark::DoNotOptimize(bareReadDocumentXml(path));
                          bareMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                       .count();
                      });
                  });
        state.SetIterationTime(ours.ms / 1000.0);
        worstMs = std::max(worstMs, ours.ms);
        worstMb = std::max(worstMb, ours.peakMb);
    }
    state.counters["docx_kb"] = double(QFileInfo(path).size()) / 1024.0;
    state.counters["document_xml_mb"] = double(xmlBytes) / (1024.0 * 1024.0);
    state.counters["worst_ms"] = worstMs;
    state.counters["peak_mb"] = worstMb;
    state.counters["peak_growth_mb"] = worstMb - before;
    state.counters["bare_ms"] = bareMs;
    state.counters["bare_peak_mb"] = bareMb;
    state.counters["markdown_chars"] = double(ours.chars);
    state.counters["refused"] = ours.refusal.isEmpty() ? 0 : 1;
    bench_report::setRatio(state, worstMs, bareMs);
    std::printf("%s: %s in %.0f ms at most, peak resident %.1f MB; bare libzip %.0f ms, %.1f MB\n",
                label,
                ours.refusal.isEmpty() ? qPrintable(QStringLiteral("%1 characters").arg(ours.chars))
                                       : qPrintable(ours.refusal),
                worstMs, worstMb, bareMs, bareMb);
}

// Within the bounds: four ragged tables at the document's bound of padded
// cells, a million empty paragraphs, and text up to the Markdown's bound.
BENCHMARK_CAPTURE(BM_DocxAtTheBounds, within_all_bounds, "within_all_bounds", [] {
    return raggedTablesBody(2) + emptyParagraphsBody(1'000'000) + raggedTablesBody(2)
           + latinText(DocxConversionLimits::kMaxMarkdownChars - 4 * kRaggedTableChars - 10'000);
})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// Russian text alone, the document part just within its bound.
BENCHMARK_CAPTURE(BM_DocxAtTheBounds, russian_text_within_the_part_bound, "russian_text_within_the_part_bound", [] {
    return textBody("Показатель заполняется по данным учёта за отчётный год. ", qint64(1) << 40,
                    DocxConversionLimits::kMaxDocumentXmlBytes - 4096);
})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DocxAtTheBounds, one_row_of_999999_cells, "one_row_of_999999_cells", [] { return wideRowsBody(1, 999'999); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DocxAtTheBounds, empty_paragraphs_2M_and_4_ragged_tables, "empty_paragraphs_2M_and_4_ragged_tables",
                  [] { return emptyParagraphsBody(2'000'000) + raggedTablesBody(4); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// The part filled with the smallest paragraphs, empty or of one letter,
// and four full tables of the smallest cells: the most elements a part
// within its bound holds.
BENCHMARK_CAPTURE(BM_DocxAtTheBounds, empty_paragraphs_filling_the_part, "empty_paragraphs_filling_the_part", [] {
    return repeated("<w:p/>", DocxConversionLimits::kMaxDocumentXmlBytes - 4096);
})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DocxAtTheBounds, one_letter_paragraphs_filling_the_part,
                  "one_letter_paragraphs_filling_the_part", [] {
    return repeated("<w:p><w:r><w:t>а</w:t></w:r></w:p>", DocxConversionLimits::kMaxDocumentXmlBytes - 4096);
})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DocxAtTheBounds, four_full_tables_of_a_million_cells, "four_full_tables_of_a_million_cells", [] {
    const QByteArray row = "<w:tr>" + repeated("<w:tc></w:tc>", 1000 * 13) + "</w:tr>";
    return repeated("<w:tbl>" + repeated(row, 1000 * row.size()) + "</w:tbl>", 4 * (1000 * row.size() + 15));
})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// Refused: padding past the document's bound, with few or many tables.
BENCHMARK_CAPTURE(BM_DocxAtTheBounds, refused_5_ragged_tables, "refused_5_ragged_tables", [] { return raggedTablesBody(5); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DocxAtTheBounds, refused_43_ragged_tables, "refused_43_ragged_tables", [] { return raggedTablesBody(43); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DocxAtTheBounds, refused_60_ragged_tables, "refused_60_ragged_tables", [] { return raggedTablesBody(60); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// Refused: one table's own cells past its bound, its rows read.
BENCHMARK_CAPTURE(BM_DocxAtTheBounds, refused_2_rows_of_999999_cells, "refused_2_rows_of_999999_cells", [] { return wideRowsBody(2, 999'999); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// Refused: the Markdown past its bound, four tables' padding over text.
BENCHMARK_CAPTURE(BM_DocxAtTheBounds, refused_markdown_past_its_bound, "refused_markdown_past_its_bound", [] {
    return raggedTablesBody(4) + latinText(DocxConversionLimits::kMaxMarkdownChars - 4 * kRaggedTableChars + 10'000);
})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench_report::runAll(argc, argv);
}
