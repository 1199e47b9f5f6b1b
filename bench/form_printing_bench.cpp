// Printing a form of 25 tables into a template whose document part is about
// 5 MB, with 20,000 fills, against a bare read-modify-write of the same
// package with the same XML library (unzip, parse, set 20,000 cell texts,
// serialise, zip). Each scenario also runs once in a child process whose peak
// resident size is reported (peak_rss_kb), so the two memory figures compare.
#include "bench_report.h"
#include "features/form_printing/data/form_print_docx_package.h"
#include "features/form_printing/domain/form_print_mapping.h"
#include "shared/services/export/zip_bytes.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>

namespace {

constexpr int kTables = 25;
constexpr int kRows = 40;
constexpr int kCells = 20;      // 25 × 40 × 20 = 20,000 cells, each filled once
constexpr int kPadding = 180;   // bytes of run properties per cell, to reach about 5 MB

QByteArray documentXml()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                     "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    const QByteArray props = "<w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/><w:sz w:val=\"20\"/>"
                             + QByteArray(kPadding - 100 > 0 ? kPadding - 100 : 0, ' ') + "</w:rPr>";
    for (int t = 0; t < kTables; ++t) {
        xml += "<w:p><w:r><w:t>Таблица</w:t></w:r></w:p><w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>";
        for (int c = 0; c < kCells; ++c)
            xml += "<w:gridCol w:w=\"480\"/>";
        xml += "</w:tblGrid>";
        for (int r = 0; r < kRows; ++r) {
            xml += "<w:tr>";
            for (int c = 0; c < kCells; ++c)
                xml += "<w:tc><w:tcPr><w:tcW w:w=\"480\" w:type=\"dxa\"/></w:tcPr><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r>" + props
                       + "<w:t></w:t></w:r></w:p></w:tc>";
            xml += "</w:tr>";
        }
        xml += "</w:tbl>";
    }
    xml += "<w:sectPr/></w:body></w:document>";
    return xml;
}

const QByteArray &templateBytes()
{
    static const QByteArray bytes = buildZipBytes({{QStringLiteral("[Content_Types].xml"), QByteArray("<Types/>")},
                                                   {QStringLiteral("word/document.xml"), documentXml()}});
    return bytes;
}

const QList<FormPrintWordFill> &fills()
{
    static const QList<FormPrintWordFill> list = [] {
        QList<FormPrintWordFill> out;
        for (int t = 1; t <= kTables; ++t)
            for (int r = 1; r <= kRows; ++r)
                for (int c = 1; c <= kCells; ++c)
                    out.append({t, r, c, QString::number((t * 7 + r * 13 + c) % 10000)});
        return out;
    }();
    return list;
}

QByteArray ours()
{
    return applyFormPrintFillsToDocxBytes(templateBytes(), fills()).bytes;
}

// The same change with the DOM of the XML library, serialised whole.
QByteArray bare()
{
    QList<std::pair<QString, QByteArray>> entries = readZipEntries(templateBytes());
    for (auto &[name, bytes] : entries) {
        if (name != QLatin1String("word/document.xml"))
            continue;
        pugi::xml_document doc;
        doc.load_buffer(bytes.constData(), size_t(bytes.size()));
        int t = 0;
        for (pugi::xml_node tbl : doc.child("w:document").child("w:body").children("w:tbl")) {
            ++t;
            int r = 0;
            for (pugi::xml_node tr : tbl.children("w:tr")) {
                ++r;
                int c = 0;
                for (pugi::xml_node tc : tr.children("w:tc")) {
                    ++c;
                    pugi::xml_node text = tc.child("w:p").child("w:r").child("w:t");
                    text.text().set(QString::number((t * 7 + r * 13 + c) % 10000).toUtf8().constData());
                }
            }
        }
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw);
        const std::string s = out.str();
        bytes = QByteArray(s.data(), qsizetype(s.size()));
    }
    return buildZipBytes(entries);
}

// Peak resident size (kB) of a child that runs the work once.
long peakRssOfChild(const std::function<void()> &work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss;
}

void BM_PrintFillOurs(benchmark::State &state)
{
    (void)templateBytes();
    (void)fills();
    for (auto _ : state)
        benchmark::DoNotOptimize(ours());
    state.counters["document_mb"] = double(documentXml().size()) / 1e6;
    state.counters["fills"] = double(fills().size());
    state.counters["peak_rss_kb"] = double(peakRssOfChild([] { (void)ours(); }));
}
BENCHMARK(BM_PrintFillOurs)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PrintFillBarePugixml(benchmark::State &state)
{
    (void)templateBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(bare());
    state.counters["peak_rss_kb"] = double(peakRssOfChild([] { (void)bare(); }));
}
BENCHMARK(BM_PrintFillBarePugixml)->Unit(benchmark::kMillisecond)->Iterations(5);

// The debug print of a mapping file whose one line spans N × N model
// positions (`1,1,1,(1000),1,1,N,N`), over a table of 60 data rows and 40
// columns. Ours: the label builder, which cuts the block to the table. Bare:
// the labels of that grid formatted straight with QString, the least any
// builder does. Both run in each iteration; ratio = ours / bare.
constexpr int kDebugRows = 60;
constexpr int kDebugColumns = 40;

QList<FormPrintWordFill> debugOurs(int n)
{
    const QList<FormPrintTableMeta> tables{{1, QStringLiteral("(1000)"), 2, false}};
    const QHash<qint64, FormPrintTableExtent> extents{{1, {2, 2 + kDebugRows, kDebugColumns}}};
    FormPrintMappingLine line{1, 1, 1, QStringLiteral("(1000)"), 1, 1, n, n};
    return buildDebugFormPrintFills({line}, tables, extents);
}

QList<FormPrintWordFill> debugBare()
{
    QList<FormPrintWordFill> out;
    for (int j = 1; j <= kDebugRows; ++j)
        for (int k = 1; k <= kDebugColumns; ++k)
            if (j == 1 || j == kDebugRows || k == 1 || k == kDebugColumns || (j + k) % 2 == 0)
                out.append({1, j, k, QStringLiteral("(1000)(1) стр:%1 гр:%2").arg(j).arg(k)});
    return out;
}

void BM_PrintDebugLabelsOfAnOversizedLine(benchmark::State &state)
{
    const int n = int(state.range(0));
    double oursSeconds = 0;
    double bareSeconds = 0;
    qsizetype labels = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto fills = debugOurs(n);
        const auto t1 = std::chrono::steady_clock::now();
        const auto bare = debugBare();
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fills.size());
        benchmark::DoNotOptimize(bare.size());
        labels = fills.size();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["labels"] = double(labels);
    state.counters["ours_ms"] = oursSeconds * 1e3 / double(state.iterations());
    state.counters["bare_ms"] = bareSeconds * 1e3 / double(state.iterations());
    state.counters["ratio"] = bareSeconds > 0 ? oursSeconds / bareSeconds : 0.0;
    state.counters["peak_rss_kb_ours"] = double(peakRssOfChild([n] { (void)debugOurs(n); }));
    state.counters["peak_rss_kb_bare"] = double(peakRssOfChild([] { (void)debugBare(); }));
}
BENCHMARK(BM_PrintDebugLabelsOfAnOversizedLine)->Arg(3000)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench_report::addLoadContext();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
