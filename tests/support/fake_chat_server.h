#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

// A chat endpoint over HTTPS on 127.0.0.1 with a certificate of the tests'
// own authority (TestCertificateAuthority): each request is answered by the
// next scripted reply, the last one repeating. Serves the OpenAI-style path
// and the native chat path.
class FakeChatServer {
public:
    struct Reply {
        int status = 200;
        std::vector<std::string> pieces; // sent one by one
        int pauseMs = 0;                 // between pieces
        std::string contentType = "text/event-stream";
    };

    FakeChatServer();
    ~FakeChatServer();
    FakeChatServer(const FakeChatServer &) = delete;
    FakeChatServer &operator=(const FakeChatServer &) = delete;

    void script(std::vector<Reply> replies);
    QString url(const char *path = "/v1/chat/completions") const;
    QString caFile() const;
    std::vector<std::string> bodies() const;
    std::string authorization() const;
    // Requests whose reply is still being written.
    int inFlight() const { return _inFlight.load(); }

    // One streamed chunk of the OpenAI-style shape carrying content.
    static std::string chunk(const std::string &content);
    // A whole streamed answer: the content cut into `pieces` chunks, then [DONE].
    static std::vector<std::string> streamed(const std::string &content, int pieces = 1);

private:
    std::unique_ptr<httplib::SSLServer> _server;
    std::thread _thread;
    int _port = 0;
    std::atomic_bool _stopping{false};
    std::atomic_int _inFlight{0};
    mutable std::mutex _mutex;
    std::vector<Reply> _replies;
    std::vector<std::string> _bodies;
    std::string _authorization;
};
