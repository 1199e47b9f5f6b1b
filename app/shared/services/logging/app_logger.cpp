#include "shared/services/logging/app_logger.h"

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

AppLogger::~AppLogger()
{
    {
        std::lock_guard lock(_queueMutex);
        _stopping = true;
    }
    _queueChanged.notify_all();
    if (_writer.joinable())
        _writer.join();
    std::lock_guard lock(_fileMutex);
    closeFile();
}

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

QByteArray timestampPrefix()
{
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    struct tm local;
    ::localtime_r(&tv.tv_sec, &local);
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return QByteArray(buf, n);
}

QByteArray buildLine(LogLevel level, const QString &message, const QString &tag)
{
    QByteArray line = timestampPrefix();
    line += " [";
    line += AppLogger::levelName(level).toLatin1();
    line += "] [";
    line += tag.toUtf8();
    line += "] ";
    line += message.toUtf8();
    line += '\n';
    return line;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

void reportFailure(const char *what)
{
    std::fprintf(stderr, "AppLogger write failed: %s\n", what);
}

} // namespace

void AppLogger::write(LogLevel level, const QString &message, const QString &tag)
{
    if (!isEnabled())
        return;
    try {
        QByteArray line = buildLine(level, message, tag);
        const bool important = level != LogLevel::debug;
        {
            std::unique_lock lock(_queueMutex);
            if (_writer.joinable() && !_stopping) {
                if (_queuedBytes + line.size() > kQueueBytes) {
                    if (!important) {
                        ++_dropped;
                        return;
                    }
                    _queueChanged.wait(lock, [&] { return _stopping || _queuedBytes + line.size() <= kQueueBytes; });
                }
                _queuedBytes += line.size();
                _queue.push_back({std::move(line), important});
                ++_enqueued;
                lock.unlock();
                _queueChanged.notify_all();
                return;
            }
        }
        std::lock_guard lock(_fileMutex);
        writeLine(line, important);
    } catch (...) {
        reportFailure("unknown failure");
    }
}

void AppLogger::closeFile()
{
    if (_fd >= 0)
        ::close(_fd);
    _fd = -1;
    _openPath.clear();
}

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
    _size = ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
    _fd = fd;
    _openPath = path;
    _lastIdentityCheck = qint64(::time(nullptr));
    return true;
}

void AppLogger::rotate()
{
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
    if (limit <= 0 || carried * 2 > limit)
        return;
    QByteArray block;
    block.reserve(carried);
    for (const QByteArray &l : _startup)
        block += l;
    for (const QByteArray &l : _recent)
        block += l;
    if (writeAll(_fd, block))
        _size += block.size();
}

void AppLogger::writeLine(const QByteArray &line, bool important)
{
    if (!_enabled.load(std::memory_order_relaxed) || !ensureOpen())
        return;
    if (_size / 1024 >= _config.maxFileSizeKb)
        rotate();
    if (_fd < 0)
        return;
    if (!writeAll(_fd, line)) {
        reportFailure(std::strerror(errno));
        closeFile();
        return;
    }
    _size += line.size();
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

void AppLogger::startWriterThread()
{
    std::lock_guard lock(_queueMutex);
    if (_writer.joinable() || _stopping)
        return;
    _writer = std::thread([this] { writerLoop(); });
}

void AppLogger::stopWriterThread()
{
    flush();
    {
        std::lock_guard lock(_queueMutex);
        _stopping = true;
    }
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
        _queueChanged.wait(lock, [&] { return _stopping || !_queue.empty(); });
        if (_queue.empty() && _stopping)
            return;
        std::deque<Queued> batch;
        batch.swap(_queue);
        _queuedBytes = 0;
        const quint64 dropped = std::exchange(_dropped, 0);
        lock.unlock();
        _queueChanged.notify_all();
        {
            std::lock_guard fileLock(_fileMutex);
            if (dropped > 0)
                writeLine(buildLine(LogLevel::warning,
                                    QStringLiteral("Пропущено строк журнала: %1 (очередь записи переполнена)").arg(dropped),
                                    QStringLiteral("AppLogger")),
                          true);
            for (const Queued &q : batch)
                writeLine(q.line, q.important);
        }
        lock.lock();
        _written += batch.size();
        _queueChanged.notify_all();
    }
}

void AppLogger::flush()
{
    std::unique_lock lock(_queueMutex);
    if (!_writer.joinable())
        return;
    const quint64 target = _enqueued;
    _queueChanged.wait(lock, [&] { return _written >= target || (_stopping && _queue.empty()); });
}
