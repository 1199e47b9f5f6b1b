#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace dumptool {

// libmdb prints its diagnostics (hex dumps, "offset … is beyond EOF",
// "warning: Invalid …") on the process's own standard output and error,
// which belong to the tool's result and log lines. While this guard lives,
// descriptors 1 and 2 lead into a pipe that it reads; the tool writes its
// own lines to private copies of the original descriptors. What libmdb
// says is handed to a sink line by line, and page reads past the end of
// the file are counted, so a file that was not read whole is never
// reported as dumped.
class LibmdbOutputGuard {
public:
    using LineSink = std::function<void(const QString &)>;

    explicit LibmdbOutputGuard(LineSink sink = {});
    ~LibmdbOutputGuard();

    LibmdbOutputGuard(const LibmdbOutputGuard &) = delete;
    LibmdbOutputGuard &operator=(const LibmdbOutputGuard &) = delete;

    // The original standard output and error (-1 when there was none).
    int outputDescriptor() const { return _out; }
    int errorDescriptor() const { return _err; }

    // Waits until everything libmdb wrote so far has been read, then says
    // how many page reads ran past the end of a file since the last call.
    int takePagesPastEnd();

    // The guard of this process, or null.
    static LibmdbOutputGuard *active();

private:
    void read(int fd);
    void handleLine(const QByteArray &line);

    int _out = -1;
    int _err = -1;
    int _pipeRead = -1;
    LineSink _sink;
    std::thread _reader;
    std::mutex _mutex;
    std::condition_variable _seen;
    quint64 _markersWritten = 0;
    quint64 _markersSeen = 0;
    int _pastEnd = 0;
    int _linesPassed = 0;
};

// Writes all of bytes to fd, retrying short writes; gives up silently when
// the descriptor is unusable.
void writeAllTo(int fd, const QByteArray &bytes);

} // namespace dumptool
