#include "dumptool/libmdb_output.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace dumptool {

namespace {

LibmdbOutputGuard *g_active = nullptr;
// A line of our own in the pipe: everything before it has been read once
// the reader meets it.
const QByteArray kMarker = QByteArrayLiteral("\x01orvanta-dump-sync\x01");

} // namespace

void writeAllTo(int fd, const QByteArray &bytes)
{
    if (fd < 0)
        return;
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

LibmdbOutputGuard::LibmdbOutputGuard(LineSink sink) : _sink(std::move(sink))
{
    std::fflush(stdout);
    std::fflush(stderr);
    _out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    _err = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return; // no pipe: libmdb keeps the real streams, nothing is counted
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[1]);
    _pipeRead = fds[0];
    _reader = std::thread([this] { read(_pipeRead); });
    g_active = this;
}

LibmdbOutputGuard::~LibmdbOutputGuard()
{
    if (g_active == this)
        g_active = nullptr;
    std::fflush(stdout);
    std::fflush(stderr);
    // Putting the original descriptors back closes the pipe's last writing
    // ends, so the reader sees the end and stops.
    if (_out >= 0)
        ::dup2(_out, 1);
    if (_err >= 0)
        ::dup2(_err, 2);
    if (_reader.joinable())
        _reader.join();
    if (_pipeRead >= 0)
        ::close(_pipeRead);
    if (_out >= 0)
        ::close(_out);
    if (_err >= 0)
        ::close(_err);
}

LibmdbOutputGuard *LibmdbOutputGuard::active()
{
    return g_active;
}

int LibmdbOutputGuard::takePagesPastEnd()
{
    if (_pipeRead < 0)
        return 0;
    std::fflush(stdout);
    std::fflush(stderr);
    quint64 target;
    {
        std::lock_guard lock(_mutex);
        target = ++_markersWritten;
    }
    writeAllTo(2, "\n" + kMarker + "\n");
    std::unique_lock lock(_mutex);
    _seen.wait(lock, [&] { return _markersSeen >= target; });
    const int n = _pastEnd;
    _pastEnd = 0;
    return n;
}

void LibmdbOutputGuard::read(int fd)
{
    QByteArray pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, n);
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            handleLine(pending.left(nl));
            pending.remove(0, nl + 1);
        }
        // A hex dump without line ends must not grow without bound.
        if (pending.size() > 65536) {
            handleLine(pending);
            pending.clear();
        }
    }
    if (!pending.isEmpty())
        handleLine(pending);
}

void LibmdbOutputGuard::handleLine(const QByteArray &raw)
{
    const QByteArray line = raw.trimmed();
    if (line == kMarker) {
        std::lock_guard lock(_mutex);
        ++_markersSeen;
        _seen.notify_all();
        return;
    }
    if (line.isEmpty())
        return;
    if (line.contains("beyond EOF") || line.contains("reading page")) {
        std::lock_guard lock(_mutex);
        ++_pastEnd;
    }
    // A damaged file can make libmdb print a line for every row: keep the
    // log readable.
    constexpr int kMaxLines = 40;
    if (!_sink || _linesPassed > kMaxLines)
        return;
    if (++_linesPassed > kMaxLines)
        _sink(QStringLiteral("… дальнейшие сообщения libmdb пропущены"));
    else
        _sink(QString::fromUtf8(line));
}

} // namespace dumptool
