/*
 * Takes an accepted socket through its whole life: a slot for the peer's address, a loop of
 * keep-alive requests, then the close. Each request starts in a header phase, and headersComplete
 * switches it to a body phase; each phase has its own deadline and byte budget, which the stream
 * enforces on reads. A thread-local record ties headersComplete and closeAfterAnswer to the
 * connection, so they act only on the thread serving it. Slots are counted per address under a
 * mutex, slow connections in one atomic shared by all streams of the server.
 */
#include "server/http/guarded_http_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Gives empty text for a family other than IPv4 and IPv6, and then leaves the port untouched. The
// port pointer may be null.
std::string numericAddress(const sockaddr_storage &addr, int *port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&addr);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        if (port)
            *port = ntohs(in->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&addr);
        ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        if (port)
            *port = ntohs(in6->sin6_port);
    }
    return text;
}

int millisUntil(Clock::time_point deadline, int cap)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, cap));
}

// One connection's socket as the toolkit reads and writes it. Reads are
// buffered (the toolkit reads request lines a byte at a time) and bounded by
// the current phase's deadline and byte budget; past either the read fails,
// which ends the request and the connection.
class GuardedStream : public httplib::Stream {
public:
    GuardedStream(socket_t sock, int readTimeoutMs, int writeTimeoutMs, const ConnectionLimits &limits,
                  std::atomic<int> &slow)
        : _sock(sock), _readTimeoutMs(readTimeoutMs), _writeTimeoutMs(writeTimeoutMs), _limits(limits), _slow(slow)
    {
    }
    // Gives back the place among the slow connections even when a phase was never ended.
    ~GuardedStream() { endSlow(); }

    // Leaves the read buffer alone: bytes received beyond the last phase, such as the start of a
    // body that came with the headers, are served to the next one.
    void beginPhase(Clock::time_point deadline, size_t bytes)
    {
        endSlow();
        _phaseStart = Clock::now();
        _deadline = deadline;
        _budget = bytes;
    }
    // Between requests the connection waits for nothing of ours.
    void endPhase() { endSlow(); }
    // Only sets a flag; the connection loop looks at it once the current request has been
    // processed, so the answer still goes out.
    void requestClose() { _closeRequested = true; }
    bool closeRequested() const { return _closeRequested; }
    // Cut off for being too slow: it sends nothing worth draining, and a
    // worker kept lingering on it is a worker the next caller waits for.
    bool wasCutOff() const { return _cutOff; }
    // Poll knows nothing of bytes already taken from the socket, so this must be asked before
    // waiting on it.
    bool hasBuffered() const { return _pos < _len; }

    bool is_readable() const override { return hasBuffered() || waitFor(POLLIN, _readTimeoutMs); }
    bool is_writable() const override { return waitFor(POLLOUT, _writeTimeoutMs); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (size == 0)
            return 0;
        // Past the phase's budget or deadline the connection is spent: the
        // toolkit answers the broken request, and the loop then closes.
        if (_budget == 0) {
            _closeRequested = true;
            return -1;
        }
        size = std::min(size, _budget);
        if (!hasBuffered()) {
            for (;;) {
                if (!admitWait()) {
                    cutOff();
                    return -1;
                }
                // The shorter of the phase's remaining time and the read timeout, so a silent
                // client can fail well before the phase's deadline.
                int wait = millisUntil(_deadline, _readTimeoutMs);
                // Not yet counted slow: wait only until it would be, then
                // ask again for a place among the slow ones.
                const bool provisional = !_counted && _limits.maxSlowConnections > 0;
                // The extra millisecond makes up for the cut fraction: with 0.4 ms to go the wait
                // is 1 instead of 0, which would be taken for a timeout below. It also carries the
                // wait past slowAfter, so the next admitWait really decides.
                if (provisional)
                    wait = std::min(wait, millisUntil(_phaseStart + _limits.slowAfter, _readTimeoutMs) + 1);
                if (wait <= 0) {
                    cutOff();
                    return -1;
                }
                if (waitFor(POLLIN, wait))
                    break;
                // A provisional wait that ran out is no timeout yet; the loop goes round to be
                // counted as slow or refused. Any other wait that ran out ends the connection.
                if (!provisional || Clock::now() >= _deadline) {
                    cutOff();
                    return -1;
                }
            }
            ssize_t n;
            do {
                // May fetch more than the budget allows; the budget is charged for bytes handed
                // out, not for bytes received.
                n = ::recv(_sock, _buffer, sizeof _buffer, 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0)
                return n;
            _pos = 0;
            _len = size_t(n);
        }
        const size_t n = std::min(size, _len - _pos);
        std::memcpy(ptr, _buffer + _pos, n);
        _pos += n;
        _budget -= n;
        return ssize_t(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        size_t done = 0;
        while (done < size) {
            // The timeout applies to each wait, not to the whole write, so a client that keeps
            // taking data is not cut off. After a failure the count already sent is reported, and
            // -1 only when nothing went out.
            if (!waitFor(POLLOUT, _writeTimeoutMs))
                return done > 0 ? ssize_t(done) : -1;
            const ssize_t n = ::send(_sock, ptr + done, size - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return done > 0 ? ssize_t(done) : -1;
            done += size_t(n);
        }
        return ssize_t(done);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getpeername(_sock, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            ip = numericAddress(addr, &port);
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getsockname(_sock, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            ip = numericAddress(addr, &port);
    }
    socket_t socket() const override { return _sock; }

private:
    // A read that must wait for more bytes well into its phase makes the
    // connection a slow one, counted until its phase ends; none beyond the
    // cap. The data a fast client sends is there already, so it never counts.
    bool admitWait()
    {
        if (_counted || _limits.maxSlowConnections <= 0 || Clock::now() - _phaseStart < _limits.slowAfter)
            return true;
        // Data that is already there needs no waiting, so even a late read goes on without taking
        // a place.
        if (waitFor(POLLIN, 0))
            return true;
        // fetch_add returns the count before this connection. With a cap of 2 and two slow ones
        // counted, it returns 2, and the third takes its increment back and is refused.
        if (_slow.fetch_add(1) >= _limits.maxSlowConnections) {
            _slow.fetch_sub(1);
            return false;
        }
        _counted = true;
        return true;
    }
    void cutOff()
    {
        _closeRequested = true;
        _cutOff = true;
    }
    void endSlow()
    {
        // The flag makes this harmless to repeat: a connection gives back only the one place it
        // took.
        if (_counted)
            _slow.fetch_sub(1);
        _counted = false;
    }

    bool waitFor(short events, int timeoutMs) const
    {
        pollfd p{_sock, events, 0};
        int rc;
        do {
            rc = ::poll(&p, 1, timeoutMs);
        } while (rc < 0 && errno == EINTR);
        // A hang-up or error counts as ready, so that the following recv or send reports it
        // instead of the wait running on.
        return rc > 0 && (p.revents & (events | POLLHUP | POLLERR));
    }

    socket_t _sock;
    int _readTimeoutMs;
    int _writeTimeoutMs;
    const ConnectionLimits &_limits;
    std::atomic<int> &_slow;
    bool _counted = false;
    Clock::time_point _phaseStart = Clock::now();
    Clock::time_point _deadline = Clock::time_point::max();
    // Zero until the first beginPhase, so a read before any phase fails.
    size_t _budget = 0;
    bool _closeRequested = false;
    bool _cutOff = false;
    char _buffer[4096];
    size_t _pos = 0;
    size_t _len = 0;
};

struct CurrentConnection {
    GuardedStream *stream = nullptr;
    const ConnectionLimits *limits = nullptr;
};
// One worker serves one connection at a time, so a record per thread is enough and needs no lock.
thread_local CurrentConnection t_current;

void writeBusyAnswer(socket_t sock)
{
    static const std::string body = "{\"error\":\"Слишком много соединений с этого адреса\"}";
    const std::string answer = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json; charset=utf-8\r\n"
                               "Retry-After: 5\r\nConnection: close\r\nContent-Length: "
                               + std::to_string(body.size()) + "\r\n\r\n" + body;
    // Waits at most a second for room and sends once, so a refused client cannot hold the worker
    // for long.
    pollfd p{sock, POLLOUT, 0};
    if (::poll(&p, 1, 1000) > 0)
        ::send(sock, answer.data(), answer.size(), MSG_NOSIGNAL);
}

// A client still sending a body we did not read would get a reset, and with
// it lose the answer; read a little of what it sends before closing.
void lingeringClose(socket_t sock)
{
    ::shutdown(sock, SHUT_WR);
    const auto until = Clock::now() + std::chrono::milliseconds(500);
    size_t drained = 0;
    char scratch[16384];
    // Ends at whichever comes first: the client closing, an error, 500 ms in total, or 4 MiB
    // drained.
    while (drained < 4 * 1024 * 1024) {
        const int wait = millisUntil(until, 500);
        pollfd p{sock, POLLIN, 0};
        if (wait <= 0 || ::poll(&p, 1, wait) <= 0)
            break;
        const ssize_t n = ::recv(sock, scratch, sizeof scratch, 0);
        if (n <= 0)
            break;
        drained += size_t(n);
    }
}

} // namespace

GuardedHttpServer::GuardedHttpServer(ConnectionLimits limits) : _limits(limits)
{
}

void GuardedHttpServer::raiseListenBacklog()
{
    // Calling listen again on a listening socket only changes its backlog, so this has to come
    // after the server has bound its socket.
    const socket_t sock = svr_sock_;
    if (sock != INVALID_SOCKET)
        ::listen(sock, _limits.listenBacklog);
}

void GuardedHttpServer::headersComplete(size_t bodyBytes)
{
    if (!t_current.stream)
        return;
    const ConnectionLimits &limits = *t_current.limits;
    // At 1000 bytes per second a body of 5000 bytes earns 5000 ms on top of bodyGrace, and
    // bodyDeadline caps the sum. A rate of 0 or less leaves bodyDeadline alone.
    const auto atRate = std::chrono::milliseconds(
        limits.bodyBytesPerSecond > 0 ? (long long)(double(bodyBytes) * 1000.0 / double(limits.bodyBytesPerSecond)) : 0);
    const auto allowed = limits.bodyBytesPerSecond > 0 ? std::min(limits.bodyDeadline, limits.bodyGrace + atRate)
                                                        : limits.bodyDeadline;
    // The announced size becomes the budget, so the body phase cannot read into a following
    // request.
    t_current.stream->beginPhase(Clock::now() + allowed, bodyBytes);
}

void GuardedHttpServer::closeAfterAnswer()
{
    if (t_current.stream)
        t_current.stream->requestClose();
}

int GuardedHttpServer::connectionsOf(const std::string &address) const
{
    std::lock_guard lock(_slotsMutex);
    const auto it = _slots.find(address);
    return it == _slots.end() ? 0 : it->second;
}

bool GuardedHttpServer::takeSlot(const std::string &address)
{
    std::lock_guard lock(_slotsMutex);
    int &count = _slots[address];
    // A refused connection is not counted, so only a successful takeSlot may be paired with
    // releaseSlot.
    if (count >= _limits.maxConnectionsPerAddress)
        return false;
    ++count;
    return true;
}

void GuardedHttpServer::releaseSlot(const std::string &address)
{
    std::lock_guard lock(_slotsMutex);
    const auto it = _slots.find(address);
    // Dropping the entry at zero keeps the map to addresses that have connections open.
    if (it != _slots.end() && --it->second <= 0)
        _slots.erase(it);
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock)
{
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    std::string address;
    // If this fails the address stays empty, and all such connections share one slot count.
    if (::getpeername(sock, reinterpret_cast<sockaddr *>(&peer), &peerLength) == 0)
        address = numericAddress(peer, nullptr);

    bool ret = false;
    if (!takeSlot(address)) {
        writeBusyAnswer(sock);
        lingeringClose(sock);
    } else {
        // Seconds and microseconds folded into milliseconds: 5 s and 250000 µs give 5250. The
        // stream gets at least 1, as a wait of 0 would fail at once.
        const int readMs = int(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000);
        const int writeMs = int(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000);
        GuardedStream stream(sock, std::max(readMs, 1), std::max(writeMs, 1), _limits, _slow);
        t_current = {&stream, &_limits};
        size_t count = keep_alive_max_count_;
        while (svr_sock_ != INVALID_SOCKET && count > 0) {
            // Idle between requests: wait for the next one in short steps, so
            // that a stopping server does not wait for every idle client.
            bool ready = stream.hasBuffered();
            const auto idleUntil = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
            while (!ready && svr_sock_ != INVALID_SOCKET) {
                // Steps of at most 100 ms, after each of which the loop checks whether the server
                // socket is still open.
                const int wait = millisUntil(idleUntil, 100);
                pollfd p{sock, POLLIN, 0};
                const int rc = ::poll(&p, 1, wait);
                if (rc > 0) {
                    ready = true;
                } else if ((rc < 0 && errno != EINTR) || Clock::now() >= idleUntil) {
                    break;
                }
            }
            if (!ready)
                break;
            // Starts only when bytes have arrived, so idle time between requests does not use up
            // the header deadline.
            stream.beginPhase(Clock::now() + _limits.headerDeadline, _limits.headerBytes);
            bool connectionClosed = false;
            // A count of 1 marks the last request allowed on this connection, which tells the
            // toolkit to close after it.
            ret = process_request(stream, count == 1, connectionClosed, nullptr);
            stream.endPhase();
            if (!ret || connectionClosed || stream.closeRequested())
                break;
            --count;
        }
        // Cleared before the stream goes out of scope, or the thread's record would point to a
        // destroyed object.
        t_current = {};
        if (stream.closeRequested() && !stream.wasCutOff())
            lingeringClose(sock);
        // Comes after the lingering, so a connection still being drained counts against its
        // address.
        releaseSlot(address);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ret;
}
