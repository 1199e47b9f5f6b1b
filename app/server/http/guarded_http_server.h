#pragma once

#include <httplib.h>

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
    // From the end of the headers to the end of the body.
    std::chrono::milliseconds bodyDeadline{120000};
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

private:
    bool process_and_close_socket(socket_t sock) override;

    bool takeSlot(const std::string &address);
    void releaseSlot(const std::string &address);

    ConnectionLimits _limits;
    mutable std::mutex _slotsMutex;
    std::map<std::string, int> _slots;
};
