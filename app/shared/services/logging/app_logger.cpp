/*
 * Writes log lines to one file, either on the calling thread or, once startWriterThread has run,
 * through a byte queue that a writer thread empties in batches. A file that reaches its size limit
 * is renamed, and the new one starts with important lines carried over from memory. _queueMutex
 * guards the queue and its counters, _fileMutex the open file and the carried lines, and no method
 * here holds both at once. The settings change under both _mutex and _fileMutex, so holding either
 * is enough to read them.
 */
#include "shared/services/logging/app_logger.h"

#include "core/utils/fd_write.h"

#include <QDir>
#include <utility>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

AppLogger &AppLogger::instance()
{
    static AppLogger logger;
    return logger;
}

// _stopping is set under the queue lock so that a thread about to wait cannot miss it. The writer
// leaves only when the queue is empty, so lines queued before this point are handled before the
// join returns.
AppLogger::~AppLogger()
{
    {
        std::lock_guard lock(_queueMutex);
        _stopping = true;
    }
    _writerWake.notify_all();
    _queueChanged.notify_all();
    if (_writer.joinable())
        _writer.join();
    std::lock_guard lock(_fileMutex);
    closeFile();
}

// The flush must come before the locks: the writer needs _fileMutex to empty the queue and would
// otherwise never finish.
void AppLogger::init(const LogConfig &config, const QString &applicationRoot)
{
    // Lines logged under the old settings go where those settings said.
    flush();
    std::lock_guard lock(_mutex);
    std::lock_guard fileLock(_fileMutex);
    _config = config;
    _applicationRoot = applicationRoot;
    if (config.enabled) {
        _file = QDir::isAbsolutePath(config.filePath) ? config.filePath
                                                      : QDir(applicationRoot).filePath(config.filePath);
    }
    _enabled = config.enabled && !_file.isEmpty();
    // Comparing with the path of the open file keeps that file and its carried lines across an
    // init that names the same path.
    if (QFile::encodeName(_file) != _openPath) {
        closeFile();
        // The carried lines belong to the file they were written to.
        _startup.clear();
        _recent.clear();
        _recentBytes = 0;
    }
}

QString AppLogger::logFilePath() const
{
    std::lock_guard lock(_mutex);
    return _config.enabled ? _file : QString();
}

LogConfig AppLogger::config() const
{
    std::lock_guard lock(_mutex);
    return _config;
}

QString AppLogger::levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return QStringLiteral("DEBUG");
    case LogLevel::info: return QStringLiteral("INFO");
    case LogLevel::warning: return QStringLiteral("WARNING");
    case LogLevel::error: return QStringLiteral("ERROR");
    }
    return {};
}

void AppLogger::debug(const QString &message, const QString &tag) { write(LogLevel::debug, message, tag); }
void AppLogger::info(const QString &message, const QString &tag) { write(LogLevel::info, message, tag); }
void AppLogger::warning(const QString &message, const QString &tag) { write(LogLevel::warning, message, tag); }

void AppLogger::error(const QString &message, const QString &tag, const std::optional<QString> &error,
                      const std::optional<QString> &stackTrace)
{
    QString text = message;
    if (error)
        text += QStringLiteral("\n  Error: ") + *error;
    if (stackTrace)
        text += QStringLiteral("\n  Stack: ") + *stackTrace;
    write(LogLevel::error, text, tag);
}

namespace {

// The calendar part of the current second, per thread.
struct SecondStamp {
    std::time_t second = -1;
    char date[12] = {}; // "YYYY-MM-DD"
    char time[9] = {};  // "hh:mm:ss"
};
thread_local SecondStamp t_stamp;

// Formats the time only when the second differs from this thread's last one. The reference holds
// until the next call on the same thread.
const SecondStamp &stampOf(std::time_t second)
{
    if (t_stamp.second != second) {
        struct tm local;
        ::localtime_r(&second, &local);
        // The fields in their ranges, so that each fits its two or four places.
        std::snprintf(t_stamp.date, sizeof t_stamp.date, "%04u-%02u-%02u", unsigned(local.tm_year + 1900) % 10000u,
                      unsigned(local.tm_mon + 1) % 100u, unsigned(local.tm_mday) % 100u);
        std::snprintf(t_stamp.time, sizeof t_stamp.time, "%02u:%02u:%02u", unsigned(local.tm_hour) % 100u,
                      unsigned(local.tm_min) % 100u, unsigned(local.tm_sec) % 100u);
        t_stamp.second = second;
    }
    return t_stamp;
}

void appendLine(QByteArray &line, LogLevel level, QByteArrayView message, QLatin1String tag)
{
    // 40 covers the fixed parts: 19 for the time, 2 + 3 + 2 for brackets and blanks, at most 7 for
    // the level and 1 for the line end, 34 in all.
    line.reserve(line.size() + 40 + tag.size() + message.size());
    AppLogger::appendLocalTime(line, std::chrono::system_clock::now(), ' ', false);
    line += " [";
    switch (level) {
    case LogLevel::debug: line += "DEBUG"; break;
    case LogLevel::info: line += "INFO"; break;
    case LogLevel::warning: line += "WARNING"; break;
    case LogLevel::error: line += "ERROR"; break;
    }
    line += "] [";
    line += QByteArrayView(tag.data(), tag.size());
    line += "] ";
    line += message;
    line += '\n';
}

QByteArray buildLine(LogLevel level, const QString &message, const QString &tag)
{
    const QByteArray text = message.toUtf8();
    const QByteArray name = tag.toUtf8();
    QByteArray line;
    appendLine(line, level, text, QLatin1String(name.constData(), name.size()));
    return line;
}

// The line of the calling thread, built again for each message in the same
// bytes (shrinking a QByteArray keeps its capacity).
thread_local QByteArray t_line;

void reportFailure(const char *what)
{
    std::fprintf(stderr, "AppLogger write failed: %s\n", what);
}

} // namespace

void AppLogger::appendLocalTime(QByteArray &out, std::chrono::system_clock::time_point at, char separator,
                                bool micros)
{
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
    std::time_t second = std::time_t(sinceEpoch / 1000000);
    long long fraction = sinceEpoch % 1000000;
    // Division rounds toward zero, so times before 1970 need a step back: -1500000 microseconds
    // give second -1 and fraction -500000, which become -2 and 500000.
    if (fraction < 0) {
        fraction += 1000000;
        --second;
    }
    const SecondStamp &stamp = stampOf(second);
    out += QByteArrayView(stamp.date, 10);
    out += separator;
    out += QByteArrayView(stamp.time, 8);
    if (micros) {
        char digits[8];
        digits[0] = '.';
        // Filled from the right so that leading zeros stay: 1234 gives «.001234».
        for (int i = 6; i >= 1; --i) {
            digits[i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        out += QByteArrayView(digits, 7);
    }
}

// Every level but debug counts as important: such lines wait for room in a full queue and may be
// carried over a rotation. Exceptions from building or queueing the line stop here and do not
// reach the caller.
void AppLogger::write(LogLevel level, const QString &message, const QString &tag)
{
    if (!isEnabled())
        return;
    try {
        enqueueOrWrite(buildLine(level, message, tag), level != LogLevel::debug);
    } catch (...) {
        reportFailure("unknown failure");
    }
}

void AppLogger::debugUtf8(const QByteArray &message, QLatin1String tag)
{
    if (!isEnabled())
        return;
    try {
        t_line.resize(0);
        appendLine(t_line, LogLevel::debug, message, tag);
        enqueueOrWrite(t_line, false);
    } catch (...) {
        reportFailure("unknown failure");
    }
}

// Queues the line while the writer thread runs, else writes it on the spot. In a full queue a
// debug line is dropped and counted, while an important one blocks its caller until the writer
// makes room.
void AppLogger::enqueueOrWrite(QByteArrayView line, bool important)
{
    {
        std::unique_lock lock(_queueMutex);
        if (_writer.joinable() && !_stopping) {
            const auto queued = [&] { return qsizetype(_queue.bytes.size()); };
            if (queued() + line.size() > kQueueBytes) {
                if (!important) {
                    ++_dropped;
                    return;
                }
                _writerWake.notify_one();
                _queueChanged.wait(lock, [&] { return _stopping || queued() + line.size() <= kQueueBytes; });
            }
            const bool starts = _queue.empty();
            // The writer sleeps until the first line and then, for a short time, until a full
            // batch, so only a line that starts the queue or crosses kBatchBytes wakes it. If that
            // were 100, a line of 20 on top of 90 would wake it and the next would not.
            const bool fills = queued() < kBatchBytes && queued() + line.size() >= kBatchBytes;
            _queue.bytes.append(line.data(), size_t(line.size()));
            // The end offset, read after the append: lines of 5 and 7 bytes give 5 and 12.
            _queue.ends.push_back(queued());
            _queue.important.push_back(important ? 1 : 0);
            ++_enqueued;
            lock.unlock();
            if (starts || fills)
                _writerWake.notify_one();
            return;
        }
    }
    std::lock_guard lock(_fileMutex);
    writeLine(line.toByteArray(), important);
}

void AppLogger::closeFile()
{
    if (_fd >= 0)
        ::close(_fd);
    _fd = -1;
    _openPath.clear();
}

// Makes _fd a descriptor of the configured path, reopening when the path changed or when inode and
// device show another file on disk. The caller holds _fileMutex.
bool AppLogger::ensureOpen()
{
    const QByteArray path = QFile::encodeName(_file);
    if (_fd >= 0 && path == _openPath) {
        // Once a second: a file moved or deleted by someone else is
        // replaced, not written on in the dark.
        const qint64 now = qint64(::time(nullptr));
        if (now == _lastIdentityCheck)
            return true;
        _lastIdentityCheck = now;
        struct stat onDisk, open;
        if (::stat(path.constData(), &onDisk) == 0 && ::fstat(_fd, &open) == 0 && onDisk.st_ino == open.st_ino
            && onDisk.st_dev == open.st_dev)
            return true;
    }
    closeFile();
    if (path.isEmpty())
        return false;
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        reportFailure(std::strerror(errno));
        return false;
    }
    struct stat st;
    // Starts from the bytes already in the file, so the size limit also counts lines of earlier
    // runs.
    _size = ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
    _fd = fd;
    _openPath = path;
    _lastIdentityCheck = qint64(::time(nullptr));
    return true;
}

void AppLogger::rotate()
{
    // Copied first, because closeFile clears _openPath.
    const QByteArray path = _openPath;
    closeFile();
    const QByteArray old = path + ".old";
    ::unlink(old.constData());
    ::rename(path.constData(), old.constData());
    if (!ensureOpen())
        return;
    // Carried lines only where they leave room for new ones; a limit of 0
    // keeps just the newest message, as it always did.
    const qint64 limit = _config.maxFileSizeKb * 1024;
    qsizetype carried = _recentBytes;
    for (const QByteArray &l : _startup)
        carried += l.size();
    // With a limit of 100 KB, which is 102400 bytes, up to 51200 carried bytes are copied; beyond
    // that the new file starts empty.
    if (limit <= 0 || carried * 2 > limit)
        return;
    QByteArray block;
    block.reserve(carried);
    for (const QByteArray &l : _startup)
        block += l;
    for (const QByteArray &l : _recent)
        block += l;
    if (writeFully(_fd, block))
        _size += block.size();
}

// Tests the size before writing, so a file may pass the limit by its last line. A failed write
// closes the file, and the next line tries to open it again.
void AppLogger::writeLine(const QByteArray &line, bool important)
{
    if (!_enabled.load(std::memory_order_relaxed) || !ensureOpen())
        return;
    if (_size / 1024 >= _config.maxFileSizeKb)
        rotate();
    if (_fd < 0)
        return;
    if (!writeFully(_fd, line)) {
        reportFailure(std::strerror(errno));
        closeFile();
        return;
    }
    _size += line.size();
    keepCarried(line, important);
}

// Holds the first kStartupLines important lines for as long as the path stays the same, and after
// them the newest ones up to kCarriedBytes, dropping the oldest first.
void AppLogger::keepCarried(const QByteArray &line, bool important)
{
    if (!important)
        return;
    if (_startup.size() < size_t(kStartupLines)) {
        _startup.push_back(line);
        return;
    }
    _recent.push_back(line);
    _recentBytes += line.size();
    while (_recentBytes > kCarriedBytes && !_recent.empty()) {
        _recentBytes -= _recent.front().size();
        _recent.pop_front();
    }
}

void AppLogger::writeBatch(const PendingLines &lines)
{
    if (!_enabled.load(std::memory_order_relaxed) || !ensureOpen())
        return;
    // The lines go out in runs that end where writing them one by one would
    // rotate the file before the next.
    const char *bytes = lines.bytes.data();
    size_t runStart = 0; // the run's first line
    qsizetype runFrom = 0;  // and its first byte
    const auto lineStart = [&](size_t i) { return i == 0 ? qsizetype(0) : lines.ends[i - 1]; };
    // Writes the lines from runStart up to but not including end. They are kept for carrying only
    // after the write succeeds, yet before the rotation that follows, so the new file can include
    // them.
    const auto writeRun = [&](size_t end) {
        const qsizetype to = lineStart(end);
        if (to == runFrom)
            return true;
        if (_fd < 0 || !writeFully(_fd, bytes + runFrom, to - runFrom)) {
            if (_fd >= 0)
                reportFailure(std::strerror(errno));
            closeFile();
            return false;
        }
        _size += to - runFrom;
        for (size_t i = runStart; i < end; ++i) {
            if (lines.important[i])
                keepCarried(QByteArray(bytes + lineStart(i), lines.ends[i] - lineStart(i)), true);
        }
        runStart = end;
        runFrom = to;
        return true;
    };
    for (size_t i = 0; i < lines.ends.size(); ++i) {
        // The size the file would have with the pending lines. With a limit of 1 KB, 900 bytes in
        // the file and three lines of 100, the third sees 1100: the first two are written, the
        // file rotates and the third goes to the new one.
        if ((_size + (lineStart(i) - runFrom)) / 1024 >= _config.maxFileSizeKb) {
            if (!writeRun(i))
                return;
            rotate();
            if (_fd < 0)
                return;
        }
    }
    writeRun(lines.ends.size());
}

void AppLogger::startWriterThread()
{
    std::lock_guard lock(_queueMutex);
    if (_writer.joinable() || _stopping)
        return;
    _writer = std::thread([this] { writerLoop(); });
}

// The join runs without the queue lock, which the writer needs to see the flag and leave. Clearing
// _stopping afterwards lets the thread be started again.
void AppLogger::stopWriterThread()
{
    flush();
    {
        std::lock_guard lock(_queueMutex);
        _stopping = true;
    }
    _writerWake.notify_all();
    _queueChanged.notify_all();
    if (_writer.joinable())
        _writer.join();
    std::lock_guard lock(_queueMutex);
    _stopping = false;
}

void AppLogger::writerLoop()
{
    std::unique_lock lock(_queueMutex);
    while (true) {
        _writerWake.wait(lock, [&] { return _stopping || !_queue.empty(); });
        if (_queue.empty() && _stopping)
            return;
        // A few milliseconds for the lines of other requests to join the
        // batch, unless someone waits for it.
        _writerWake.wait_for(lock, std::chrono::milliseconds(kBatchMillis), [&] {
            const auto queued = qsizetype(_queue.bytes.size());
            return _stopping || _flushWanted > _written || queued >= kBatchBytes || queued * 2 > kQueueBytes;
        });
        // The queue goes on in the spare buffers, emptied by the last batch.
        PendingLines batch = std::move(_spare);
        std::swap(batch, _queue);
        const quint64 dropped = std::exchange(_dropped, 0);
        // The file is written without the queue lock, so other threads keep queueing; those
        // blocked on a full queue are woken because the swap has just emptied it.
        lock.unlock();
        _queueChanged.notify_all();
        {
            std::lock_guard fileLock(_fileMutex);
            if (dropped > 0)
                writeLine(buildLine(LogLevel::warning,
                                    QStringLiteral("Пропущено строк журнала: %1 (очередь записи переполнена)").arg(dropped),
                                    QStringLiteral("AppLogger")),
                          true);
            writeBatch(batch);
        }
        const quint64 lineCount = batch.ends.size();
        // The buffers go back to the queue's next swap with their capacity,
        // unless a flood grew them far beyond a batch.
        batch.clear();
        if (batch.bytes.capacity() > size_t(4 * kBatchBytes))
            batch = PendingLines{};
        lock.lock();
        _spare = std::move(batch);
        // Counts the batch even when its write failed, or flush would go on waiting for it.
        _written += lineCount;
        _queueChanged.notify_all();
    }
}

// Waits for the lines queued up to now, not for later ones: with _enqueued at 12 and _written at 9
// it returns once _written reaches 12. Raising _flushWanted cuts short the writer's wait for a
// fuller batch. It must not be called with _fileMutex held.
void AppLogger::flush()
{
    std::unique_lock lock(_queueMutex);
    if (!_writer.joinable())
        return;
    const quint64 target = _enqueued;
    if (_written >= target)
        return;
    _flushWanted = std::max(_flushWanted, target);
    _writerWake.notify_one();
    _queueChanged.wait(lock, [&] { return _written >= target || (_stopping && _queue.empty()); });
}
