#pragma once

// A client on a raw socket, for tests that must send what a well-behaved
// HTTP client would not (headers without their body, one line at a time),
// or connect from another loopback address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

class RawClient {
public:
    // `source`: the local address to connect from (any 127.x.y.z is the
    // loopback interface), so that tests can play several client addresses.
    RawClient(int port, const char *source = "127.0.0.1")
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &local.sin_addr);
        ::bind(_fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        _connected = ::connect(_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    }
    ~RawClient() { ::close(_fd); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool connected() const { return _connected; }
    bool send(const std::string &data) const
    {
        return ::send(_fd, data.data(), data.size(), MSG_NOSIGNAL) == ssize_t(data.size());
    }

    // Everything the server sends until it closes the connection or has sent
    // one whole answer (headers and a Content-Length body); empty when
    // nothing comes within the wait.
    std::string readAnswer(std::chrono::milliseconds wait = std::chrono::seconds(10))
    {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!answerComplete()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                break;
            char buf[4096];
            const ssize_t n = ::recv(_fd, buf, sizeof buf, 0);
            if (n <= 0) {
                _closed = true;
                break;
            }
            _received.append(buf, size_t(n));
        }
        return _received;
    }

    // True once the server has closed the connection (within the wait).
    bool waitClosed(std::chrono::milliseconds wait = std::chrono::seconds(10))
    {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!_closed) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                return false;
            char buf[4096];
            const ssize_t n = ::recv(_fd, buf, sizeof buf, 0);
            if (n <= 0)
                _closed = true;
            else
                _received.append(buf, size_t(n));
        }
        return true;
    }

    static int status(const std::string &answer)
    {
        if (answer.compare(0, 9, "HTTP/1.1 ") != 0 || answer.size() < 12)
            return 0;
        return std::stoi(answer.substr(9, 3));
    }
    static std::string body(const std::string &answer)
    {
        const auto end = answer.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : answer.substr(end + 4);
    }

private:
    bool answerComplete() const
    {
        const auto end = _received.find("\r\n\r\n");
        if (end == std::string::npos)
            return false;
        const auto lengthAt = _received.find("Content-Length: ");
        if (lengthAt == std::string::npos || lengthAt > end)
            return _closed;
        const size_t length = std::stoul(_received.substr(lengthAt + 16));
        return _received.size() >= end + 4 + length;
    }

    int _fd = -1;
    bool _connected = false;
    bool _closed = false;
    std::string _received;
};

