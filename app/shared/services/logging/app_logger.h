#pragma once

#include "shared/services/logging/log_config.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

enum class LogLevel { debug, info, warning, error };

// The single program-wide logger; logging never throws into its caller.
//
// The file stays open between lines (it is reopened after a rotation, or when
// it was moved away). Lines are written at once by the caller, or, once the
// server has started the writer thread, queued and written by that thread in
// batches (one write for many lines), so that request threads never wait for
// the disk and pay only for formatting their line and queueing it.
//
// Rotation keeps what an operator looks for: the first lines of the process
// (its start-up) and the latest lines above DEBUG are written again at the
// top of each new file, so a flood of request lines cannot push them out of
// the two generations.
class AppLogger {
public:
    static AppLogger &instance();

    void init(const LogConfig &config, const QString &applicationRoot);

    void debug(const QString &message, const QString &tag);
    void info(const QString &message, const QString &tag);
    void warning(const QString &message, const QString &tag);
    void error(const QString &message, const QString &tag,
               const std::optional<QString> &error = std::nullopt,
               const std::optional<QString> &stackTrace = std::nullopt);

    // The file messages go to; empty before init or while disabled.
    QString logFilePath() const;
    LogConfig config() const;
    // Cheap enough to ask before building a line.
    bool isEnabled() const { return _enabled.load(std::memory_order_relaxed); }

    // From now on lines are queued and written by a thread of the logger.
    void startWriterThread();
    // Writes everything queued, then goes back to writing at once.
    void stopWriterThread();
    // Waits until every line logged before the call is written.
    void flush();

    static QString levelName(LogLevel level);

    // "YYYY-MM-DD<separator>hh:mm:ss" in local time, and with ".uuuuuu"
    // microseconds, appended to out. The calendar is worked out once a
    // second per thread: the C library's local time takes a process-wide
    // lock that every request thread would queue on.
    static void appendLocalTime(QByteArray &out, std::chrono::system_clock::time_point at, char separator,
                                bool micros);
    // A DEBUG line whose message is already UTF-8 (the request lines).
    void debugUtf8(const QByteArray &message, QLatin1String tag);

    // Limits of the lines carried into a new file at rotation.
    static constexpr int kStartupLines = 64;
    static constexpr qsizetype kCarriedBytes = 64 * 1024;
    // Queued bytes beyond which new DEBUG lines are dropped (and counted)
    // instead of growing the queue; other lines wait for room.
    static constexpr qsizetype kQueueBytes = 8 * 1024 * 1024;
    // The writer gathers a batch for at most this long after its first
    // line, or until this many bytes wait.
    static constexpr int kBatchMillis = 5;
    static constexpr qsizetype kBatchBytes = 256 * 1024;

private:
    AppLogger() = default;
    ~AppLogger();
    // Lines waiting for the writer, back to back in one buffer: queueing a
    // line copies its bytes and allocates nothing once the buffers have
    // grown, and the writer frees nothing another thread allocated.
    struct PendingLines {
        std::string bytes;
        std::vector<qsizetype> ends; // where each line ends in bytes
        std::vector<char> important;
        bool empty() const { return ends.empty(); }
        void clear()
        {
            bytes.clear();
            ends.clear();
            important.clear();
        }
    };

    void write(LogLevel level, const QString &message, const QString &tag);
    void enqueueOrWrite(QByteArrayView line, bool important);
    // Under _fileMutex.
    void writeLine(const QByteArray &line, bool important);
    // Under _fileMutex: the lines in order, as writeLine would write them one
    // by one, but in as few writes as rotation allows.
    void writeBatch(const PendingLines &lines);
    void keepCarried(const QByteArray &line, bool important);
    void rotate();
    bool ensureOpen();
    void closeFile();
    void writerLoop();

    mutable std::mutex _mutex; // config, root, file name
    LogConfig _config;
    QString _applicationRoot;
    QString _file;
    std::atomic<bool> _enabled{false};

    std::mutex _fileMutex; // the open file and the carried lines
    int _fd = -1;
    QByteArray _openPath;
    qint64 _size = 0;
    qint64 _lastIdentityCheck = 0;
    std::deque<QByteArray> _startup;
    std::deque<QByteArray> _recent;
    qsizetype _recentBytes = 0;

    std::mutex _queueMutex;
    // The writer waits on the first, callers (room in the queue, flush) on
    // the second; a line wakes the writer only when it starts a batch or
    // fills one.
    std::condition_variable _writerWake;
    std::condition_variable _queueChanged;
    PendingLines _queue;
    PendingLines _spare; // the writer's, between batches
    quint64 _flushWanted = 0;
    quint64 _enqueued = 0;
    quint64 _written = 0;
    quint64 _dropped = 0;
    bool _stopping = false;
    std::thread _writer;
};
