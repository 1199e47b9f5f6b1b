// Reading a streamed model answer of 2 MB arriving in 20,000 server-sent
// events through the chat client (event reader, per-event JSON, the answer
// parse), against a bare line splitter over the same stream through the
// same HTTP client on 127.0.0.1; and how long a cancel takes to end a
// stream that is still coming. Also converting a 30 MB document.xml
// (10,000 paragraphs, 500 tables of 50 rows) to Markdown against a bare
// pugixml walk over the same bytes, with the peak memory of each.

#include "bench_report.h"
#include "features/ai_review/data/remote_llm_control_review_client.h"
#include "features/methodology_documents/domain/docx_to_markdown_converter.h"
#include "shared/api/orvanta_http_client.h"
#include "support/fake_chat_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr int kChunks = 20000;

// {"controls":[...]} of about 2 MB.
std::string bigAnswer()
{
    std::string out = "{\"controls\":[";
    // The length is tested before an object is added and counts bytes, of which a Cyrillic letter
    // takes two in UTF-8. Ids run from 0 without gaps.
    for (int i = 0; out.size() < 2 * 1024 * 1024 - 200; ++i) {
        if (i > 0)
            out += ',';
        out += "{\"control_id\":" + std::to_string(i)
               + ",\"verdict\":\"suspicious\",\"rationale\":\"Правая часть берёт строку, которой нет в таблице; "
                 "проверьте номер строки и графы в выражении\"}";
    }
    out += "]}";
    return out;
}

// Members are initialised in the order declared, so answer must stay above pieces, which is cut
// from it. bytes adds up the pieces as handed to the server, not the bare answer, and is the base
// of the throughput figures.
struct Stream {
    FakeChatServer server;
    std::string answer = bigAnswer();
    std::vector<std::string> pieces = FakeChatServer::streamed(answer, kChunks);
    qint64 bytes = 0;

    Stream()
    {
        for (const std::string &p : pieces)
            bytes += qint64(p.size());
    }
    ControlAiConfig config() const
    {
        ControlAiConfig c;
        c.enabled = true;
        c.chatCompletionsUrl = server.url();
        c.model = QStringLiteral("m");
        c.caFile = server.caFile();
        // Without retries a failed request cannot pass unnoticed as one slow iteration.
        c.maxRetries = 0;
        c.timeoutSeconds = 120;
        return c;
    }
};

Stream &stream()
{
    static Stream s;
    return s;
}

void BM_ClientReadsStreamedAnswer(benchmark::State &state)
{
    Stream &s = stream();
    const ControlAiConfig config = s.config();
    qint64 reviews = 0;
    for (auto _ : state) {
        // The reply is scripted again for each request, inside the timed loop. The bare splitter
        // does the same, so this cost is on both sides of the comparison.
        s.server.script({{200, s.pieces}});
        LlmControlReviewClient client;
        ControlAiCancelToken cancel;
        const ControlAiReviewResult r =
            client.reviewSingleBatch(QStringLiteral("k"), cancel, config, {}, QStringLiteral("s"), QStringLiteral("u"));
        // The number of controls parsed from the answer, reported so that a run that read only
        // part of it can be told apart.
        reviews = r.controls.size();
    }
    state.counters["events"] = kChunks;
    state.counters["reviews"] = double(reviews);
    state.SetBytesProcessed(state.iterations() * s.bytes);
}
// Much of the work is waiting for a server in another thread, which the CPU time of this thread
// would not show; hence wall-clock time.
BENCHMARK(BM_ClientReadsStreamedAnswer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_BareLineSplitterOverTheSameStream(benchmark::State &state)
{
    Stream &s = stream();
    const ControlAiConfig config = s.config();
    qint64 lines = 0;
    for (auto _ : state) {
        s.server.script({{200, s.pieces}});
        OrvantaHttpClient http;
        HttpRequest request;
        request.method = "POST";
        request.url = config.chatCompletionsUrl;
        request.caBundleFile = config.caFile;
        request.body = "{}";
        QByteArray pending;
        lines = 0;
        request.onData = [&](const QByteArray &piece) {
            pending += piece;
            qsizetype start = 0, end;
            // Pieces need not end at a line break, so the unfinished tail waits in pending. After
            // "ab\ncd" one line is counted and "cd" is kept; a following "e\n" completes it. The
            // consumed part is removed once per piece, not once per line.
            while ((end = pending.indexOf('\n', start)) >= 0) {
                ++lines;
                start = end + 1;
            }
            pending.remove(0, start);
            return true;
        };
        benchmark::DoNotOptimize(http.send(request).statusCode);
    }
    state.counters["lines"] = double(lines);
    state.SetBytesProcessed(state.iterations() * s.bytes);
}
BENCHMARK(BM_BareLineSplitterOverTheSameStream)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// From the cancel to the call's return, the stream still coming (a piece every 20 ms).
void BM_CancelLatencyMidStream(benchmark::State &state)
{
    Stream &s = stream();
    const ControlAiConfig config = s.config();
    for (auto _ : state) {
        // 2000 pieces at 20 ms make about 40 seconds of stream, far more than the cancel needs, so
        // the stream does not end by itself first.
        s.server.script({{200, std::vector<std::string>(2000, FakeChatServer::chunk(" ")), 20}});
        LlmControlReviewClient client;
        ControlAiCancelToken cancel;
        std::atomic_bool started{false};
        QElapsedTimer sinceCancel;
        // reviewSingleBatch blocks until it is done, so it runs in its own thread while this one
        // cancels. The cancellation exception has to be caught inside that thread, since one
        // leaving it would terminate the program.
        std::thread runner([&] {
            try {
                client.reviewSingleBatch(
                    QStringLiteral("k"), cancel, config,
                    [&](const ControlAiInferenceHint &h) {
                        // The progress hint with this word is taken as the sign that streaming has
                        // begun. The flag is atomic because one thread sets it while the other
                        // polls it.
                        if (h.text.contains(QStringLiteral("поток")))
                            started = true;
                    },
                    QStringLiteral("s"), QStringLiteral("u"));
            } catch (const ControlAiCancelledException &) {
            }
        });
        while (!started)
            std::this_thread::yield();
        // The clock starts only now, so connecting and waiting for the first data are not
        // measured; it is read after join(), when the call has returned.
        sinceCancel.start();
        cancel.cancel();
        runner.join();
        // The library wants seconds: 5,000,000 ns become 0.005. UseManualTime() below makes it use
        // this value.
        state.SetIterationTime(double(sinceCancel.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_CancelLatencyMidStream)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// ---- document.xml ------------------------------------------------------------

QByteArray bigDocumentXml()
{
    std::string x = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
    const std::string para = "Показатель рассчитывается по строкам отчётной формы с учётом примечаний к таблице; "
                             "значения граф суммируются по всем подразделениям организации за отчётный период. ";
    // Besides its 10,000 body paragraphs the document gets a heading before every 100th, from
    // "Раздел 0" to "Раздел 99", and a table after every 20th: 500 tables of 50 rows and 6
    // columns, or 150,000 cells.
    for (int p = 0; p < 10000; ++p) {
        if (p % 100 == 0)
            x += R"(<w:p><w:pPr><w:pStyle w:val="Heading2"/></w:pPr><w:r><w:t>Раздел )" + std::to_string(p / 100)
                 + "</w:t></w:r></w:p>";
        // A body paragraph is four runs of the same text, the first one bold, so run formatting
        // and joining are exercised too.
        x += R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">)" + para + "</w:t></w:r>";
        for (int run = 0; run < 3; ++run)
            x += "<w:r><w:t>" + para + "</w:t></w:r>";
        x += "</w:p>";
        if (p % 20 == 0) {
            x += "<w:tbl>";
            for (int r = 0; r < 50; ++r) {
                x += "<w:tr>";
                for (int c = 0; c < 6; ++c)
                    x += "<w:tc><w:p><w:r><w:t>стр." + std::to_string(r + 1) + " гр." + std::to_string(c + 1)
                         + " — число случаев заболеваний</w:t></w:r></w:p></w:tc>";
                x += "</w:tr>";
            }
            x += "</w:tbl>";
        }
    }
    x += "</w:body></w:document>";
    return QByteArray::fromStdString(x);
}

const QByteArray &documentXml()
{
    static const QByteArray x = bigDocumentXml();
    return x;
}

// Resets the process's peak resident size, so each benchmark reports its own.
void resetPeak()
{
    // On Linux, writing 5 here sets the peak back to the current resident size, not to zero, so
    // memory already held, such as the XML itself, stays in the figure. A failed write goes
    // unreported and leaves the old peak.
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    // Reads the first word of a line and skips the rest until VmHWM, the peak in kilobytes, turns
    // up: 204800 gives 200. Without such a line, or without the file, the result is 0.
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

void BM_ConvertLargeDocumentXml(benchmark::State &state)
{
    // The document is fetched before the peak is reset, so the memory used only while building it
    // is not charged to the conversion.
    const QByteArray &x = documentXml();
    qint64 chars = 0;
    resetPeak();
    for (auto _ : state) {
        const QString md = DocxToMarkdownConverter().convertDocumentXmlToMarkdown(x);
        chars = md.size();
        benchmark::DoNotOptimize(chars);
    }
    state.counters["xml_mb"] = double(x.size()) / (1024 * 1024);
    state.counters["markdown_chars"] = double(chars);
    state.counters["peak_rss_mb"] = peakMegabytes();
}
BENCHMARK(BM_ConvertLargeDocumentXml)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BarePugixmlWalk(benchmark::State &state)
{
    const QByteArray &x = documentXml();
    qint64 chars = 0;
    resetPeak();
    for (auto _ : state) {
        pugi::xml_document doc;
        // load_buffer parses a copy of its own, so the shared bytes stay intact for the next
        // iteration.
        doc.load_buffer(x.constData(), size_t(x.size()));
        chars = 0;
        // A local struct cannot use the function's variables, so the total is reached through a
        // pointer, which must be set before traverse().
        struct Walker : pugi::xml_tree_walker {
            qint64 *chars;
            bool for_each(pugi::xml_node &node) override
            {
                if (node.type() == pugi::node_pcdata)
                    *chars += qint64(std::strlen(node.value()));
                // Returning false would stop the traversal.
                return true;
            }
        } walker;
        walker.chars = &chars;
        doc.traverse(walker);
        benchmark::DoNotOptimize(chars);
    }
    // These are UTF-8 bytes, while markdown_chars above counts UTF-16 units; a Cyrillic letter is
    // two here and one there, so the two counters do not compare directly.
    state.counters["text_bytes"] = double(chars);
    state.counters["xml_mb"] = double(x.size()) / (1024 * 1024);
    state.counters["peak_rss_mb"] = peakMegabytes();
}
BENCHMARK(BM_BarePugixmlWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench_report::runAll(argc, argv);
}
