#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

// Limits on what one connection may hold of the server before its request is
// even routed. The HTTP toolkit reads headers with a time-out per read only,
// so a client sending a header line every few seconds would keep a worker
// thread for ever; and it listens with a backlog of 5.
struct ConnectionLimits {
    // From the first byte of a request to the end of its headers.
    std::chrono::milliseconds headerDeadline{10000};
    // Request line and headers together.
    size_t headerBytes = 64 * 1024;
    // From the end of the headers to the end of the body: this long at most,
    // and never longer than `bodyGrace` plus the time the body takes at
    // `bodyBytesPerSecond`, so that a body sent a byte every few seconds is
    // cut off within seconds, not minutes.
    std::chrono::milliseconds bodyDeadline{120000};
    std::chrono::milliseconds bodyGrace{5000};
    size_t bodyBytesPerSecond = 32 * 1024;
    // A connection whose headers or body do not come at once (still
    // incomplete after `slowAfter`) is a slow one; at most this many slow
    // ones at a time across every address, so that slow clients never hold
    // all the workers. Past it a slow connection is closed. 0: no cap.
    int maxSlowConnections = 0;
    std::chrono::milliseconds slowAfter{50};
    // Open connections of one client address; more are answered 503 at once.
    int maxConnectionsPerAddress = 64;
    int listenBacklog = 1024;
};

// The toolkit's server with its connection loop replaced by one that keeps
// to ConnectionLimits. Request parsing, routing and answers stay the
// toolkit's; only the reading of the socket and the keep-alive loop are ours.
class GuardedHttpServer : public httplib::Server {
public:
    explicit GuardedHttpServer(ConnectionLimits limits = {});

    // The listening socket's backlog, raised after binding.
    void raiseListenBacklog();

    // Calls for the request being handled on the calling worker thread;
    // they do nothing outside a connection (a request built by hand).
    // The headers are in: from now on the body deadline holds, and at most
    // `bodyBytes` of the body are read.
    static void headersComplete(size_t bodyBytes);
    // The answer goes out without the body having been read: the connection
    // ends after it, so that the unread body is never taken for a request.
    static void closeAfterAnswer();

    // Open connections of an address (for tests).
    int connectionsOf(const std::string &address) const;
    // Connections counted slow now (for tests).
    int slowConnections() const { return _slow.load(); }
    // Set before the server starts.
    void setMaxSlowConnections(int count) { _limits.maxSlowConnections = count; }

private:
    bool process_and_close_socket(socket_t sock) override;

    bool takeSlot(const std::string &address);
    void releaseSlot(const std::string &address);

    ConnectionLimits _limits;
    std::atomic<int> _slow{0};
    mutable std::mutex _slotsMutex;
    std::map<std::string, int> _slots;
};
