/*
 * Runs the HTTP client against a real httplib server on a loopback port, once for a streamed
 * answer and once for a failure status. Each test owns its server, whose constructor returns only
 * when it is listening and whose destructor stops it and joins its thread. A test reuses one
 * request object, so a field set for one step stays set for the next.
 */
#include "shared/api/orvanta_http_client.h"
#include "shared/data/json_support.h"
#include "support/json_value.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The decoded answer of a failure status, read back from its text.
JsonValue decodedBody(const HttpClientError &e)
{
    // Goes through compact JSON text so that the body can be compared with a JsonValue; plain text
    // comes out as a JSON string.
    return JsonValue::parse(json::dumpCompact(e.responseBody()).toStdString());
}

// Streams three server-sent events, 100 ms apart, then holds the answer open
// until the client goes away or a second passes.
class EventServer {
public:
    EventServer()
    {
        _server.Get("/events", [](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider("text/event-stream", [](size_t offset, httplib::DataSink &sink) {
                for (int i = 1; i <= 3; ++i) {
                    const std::string event = "data: " + std::to_string(i) + "\n\n";
                    // A failed write means the client is gone, and returning false ends the answer
                    // early.
                    if (!sink.write(event.data(), event.size()))
                        return false;
                    // Keeps the events from arriving as one block; the test counts at least 3
                    // pieces.
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                (void)offset;
                // Without this httplib would call the provider again and repeat the events.
                sink.done();
                return true;
            });
        });
        _server.Get("/teapot", [](const httplib::Request &, httplib::Response &res) {
            res.status = 418;
            res.set_content("short and stout", "text/plain");
        });
        // Binding comes before the thread starts, so the port is known when url() is first called.
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~EventServer()
    {
        _server.stop();
        // Must follow stop(), which makes the listening call return; destroying a thread that is
        // still joinable would end the process.
        _thread.join();
    }
    QString url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(_port).arg(path); }

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
};

} // namespace

TEST(OrvantaHttpClient, StreamsBodyPieceByPieceAndCancels)
{
    EventServer server;
    OrvantaHttpClient client;

    HttpRequest request;
    request.url = server.url("/events");
    QByteArray received;
    int pieces = 0;
    request.onData = [&](const QByteArray &piece) {
        received += piece;
        ++pieces;
        return true;
    };
    const HttpResponse response = client.send(request);
    EXPECT_EQ(response.statusCode, 200);
    // With onData set, the bytes go to the callback alone and the body stays empty.
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_EQ(received, QByteArray("data: 1\n\ndata: 2\n\ndata: 3\n\n"));
    EXPECT_GE(pieces, 3);
    EXPECT_EQ(response.headerValues("content-type"), QList<QByteArray>{"text/event-stream"});

    // Returning false from the callback stops the transfer, here at the event "data: 2".
    request.onData = [](const QByteArray &piece) { return !piece.contains("2"); };
    try {
        client.send(request);
        FAIL() << "expected a failure";
    } catch (const HttpClientError &e) {
        EXPECT_EQ(e.type(), HttpClientError::Type::Cancelled);
    }

    // The flag is set before the call and onData is cleared, so only the flag can cause this
    // failure.
    std::atomic_bool cancel{true};
    request.onData = nullptr;
    request.cancelFlag = &cancel;
    EXPECT_THROW(client.send(request), HttpClientError);
}

TEST(OrvantaHttpClient, FailureStatusOnlyWhenAsked)
{
    EventServer server;
    OrvantaHttpClient client;
    HttpRequest request;
    request.url = server.url("/teapot");
    try {
        client.send(request);
        FAIL() << "expected a failure";
    } catch (const HttpClientError &e) {
        EXPECT_EQ(e.statusCode(), 418);
        EXPECT_EQ(decodedBody(e), JsonValue("short and stout"));
    }
    request.acceptAnyStatus = true;
    const HttpResponse response = client.send(request);
    EXPECT_EQ(response.statusCode, 418);
    EXPECT_EQ(response.body, QByteArray("short and stout"));
}
