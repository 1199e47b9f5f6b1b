#include "shared/services/logging/app_logger.h"

#include <QDir>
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

void AppLogger::init(const LogConfig &config, const QString &applicationRoot)
{
    std::lock_guard lock(_mutex);
    _config = config;
    _applicationRoot = applicationRoot;
    if (config.enabled) {
        _file = QDir::isAbsolutePath(config.filePath) ? config.filePath
                                                      : QDir(applicationRoot).filePath(config.filePath);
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

void AppLogger::rotateIfNeeded()
{
    const QByteArray path = QFile::encodeName(_file);
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return;
    if (qint64(st.st_size) / 1024 < _config.maxFileSizeKb)
        return;
    const QByteArray old = path + ".old";
    ::unlink(old.constData());
    ::rename(path.constData(), old.constData());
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

} // namespace

// The server logs every request from many threads. The line is built and
// appended outside the lock with plain system calls (open, one O_APPEND
// write, close: the file is never held open, and one write keeps a line
// whole); only a rotation takes the lock.
void AppLogger::write(LogLevel level, const QString &message, const QString &tag)
{
    try {
        QByteArray line = timestampPrefix();
        line += " [";
        line += levelName(level).toLatin1();
        line += "] [";
        line += tag.toUtf8();
        line += "] ";
        line += message.toUtf8();
        line += '\n';

        QByteArray path;
        qint64 maxKb = 0;
        {
            std::lock_guard lock(_mutex);
            if (!_config.enabled || _file.isEmpty())
                return;
            path = QFile::encodeName(_file);
            maxKb = _config.maxFileSizeKb;
        }
        struct stat st;
        if (::stat(path.constData(), &st) == 0 && qint64(st.st_size) / 1024 >= maxKb) {
            std::lock_guard lock(_mutex);
            rotateIfNeeded();
        }
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "AppLogger write failed: %s\n", std::strerror(errno));
            return;
        }
        const char *p = line.constData();
        qsizetype left = line.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                std::fprintf(stderr, "AppLogger write failed: %s\n", std::strerror(errno));
                break;
            }
            p += n;
            left -= n;
        }
        ::close(fd);
    } catch (...) {
        std::fprintf(stderr, "AppLogger write failed\n");
    }
}
