/*
 * Runs an HTTPS chat server on its own thread and plays back scripted replies. Each request is
 * recorded under the mutex and takes a reply from the script; the pieces are then streamed outside
 * the lock. The static helpers build event-stream text for such replies. The destructor raises the
 * stop flag first, so that a paused stream ends early and the thread can be joined.
 */
#include "fake_chat_server.h"

#include "fake_nsi_service.h"
#include "support/json_value.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>

FakeChatServer::FakeChatServer()
{
    const TestCertificateAuthority &ca = TestCertificateAuthority::shared();
    _server = std::make_unique<httplib::SSLServer>(ca.serverCertificateFile().toLocal8Bit().constData(),
                                                   ca.serverKeyFile().toLocal8Bit().constData());
    const auto handler = [this](const httplib::Request &req, httplib::Response &res) {
        Reply reply;
        {
            std::lock_guard lock(_mutex);
            _bodies.push_back(req.body);
            _authorization = req.get_header_value("authorization");
            if (!_replies.empty()) {
                // The last reply stays in the list: with a script of A and B, three requests get
                // A, B and B. With no script a default Reply is sent, status 200 without pieces.
                reply = _replies.front();
                if (_replies.size() > 1)
                    _replies.erase(_replies.begin());
            }
        }
        res.status = reply.status;
        // Streaming starts after this handler has returned, so the provider needs a copy that
        // outlives the local reply.
        auto shared = std::make_shared<Reply>(reply);
        auto *stop = &_stopping;
        auto *inFlight = &_inFlight;
        inFlight->fetch_add(1);
        res.set_chunked_content_provider(
            reply.contentType,
            [shared, stop](size_t, httplib::DataSink &sink) {
                for (const std::string &piece : shared->pieces) {
                    if (stop->load())
                        break;
                    if (!sink.write(piece.data(), piece.size()))
                        return false;
                    // The pause is slept in steps of 10 ms so that a stop is noticed quickly.
                    for (int waited = 0; waited < shared->pauseMs && !stop->load(); waited += 10)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                sink.done();
                return true;
            },
            [inFlight](bool) { inFlight->fetch_sub(1); });
    };
    _server->Post("/v1/chat/completions", handler);
    _server->Post("/api/v1/chat", handler);
    _server->Post("/api/v1/chat/", handler);
    _port = _server->bind_to_any_port("127.0.0.1");
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // Callers may send requests as soon as the constructor returns.
    while (!_server->is_running())
        std::this_thread::yield();
}

FakeChatServer::~FakeChatServer()
{
    _stopping.store(true);
    _server->stop();
    _thread.join();
}

void FakeChatServer::script(std::vector<Reply> replies)
{
    std::lock_guard lock(_mutex);
    _replies = std::move(replies);
}

QString FakeChatServer::url(const char *path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(_port).arg(QString::fromLatin1(path));
}

QString FakeChatServer::caFile() const
{
    return TestCertificateAuthority::shared().caFile();
}

std::vector<std::string> FakeChatServer::bodies() const
{
    std::lock_guard lock(_mutex);
    return _bodies;
}

std::string FakeChatServer::authorization() const
{
    std::lock_guard lock(_mutex);
    return _authorization;
}

std::string FakeChatServer::chunk(const std::string &content)
{
    const JsonValue delta = JsonValue::object({{"delta", JsonValue::object({{"content", content}})}});
    return "data: " + JsonValue::object({{"choices", JsonValue::array({delta})}}).dump() + "\r\n\r\n";
}

std::vector<std::string> FakeChatServer::streamed(const std::string &content, int pieces)
{
    std::vector<std::string> out;
    const size_t n = std::max(1, pieces);
    // Rounded up, so at most n pieces result: 10 bytes in 3 pieces give a step of 4 and cuts of 4,
    // 4 and 2. Empty content yields just the [DONE] event.
    const size_t step = std::max<size_t>(1, (content.size() + n - 1) / n);
    // Pieces end on character boundaries: an event carries whole UTF-8 characters.
    for (size_t at = 0; at < content.size();) {
        size_t end = std::min(content.size(), at + step);
        // Bytes of the form 10xxxxxx continue a character, so the cut moves past them. "Да" is 4
        // bytes; asked for 4 pieces, the step is 1 but each cut grows to 2 bytes, giving 2 pieces.
        while (end < content.size() && (static_cast<unsigned char>(content[end]) & 0xC0) == 0x80)
            ++end;
        out.push_back(chunk(content.substr(at, end - at)));
        at = end;
    }
    out.push_back("data: [DONE]\r\n\r\n");
    return out;
}
