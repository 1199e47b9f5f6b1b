#include "shared/services/logging/app_logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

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
    QFileInfo info(_file);
    if (!info.exists())
        return;
    if (info.size() / 1024 < _config.maxFileSizeKb)
        return;
    const QString old = _file + QStringLiteral(".old");
    if (QFile::exists(old))
        QFile::remove(old);
    QFile::rename(_file, old);
}

void AppLogger::write(LogLevel level, const QString &message, const QString &tag)
{
    try {
        std::lock_guard lock(_mutex);
        if (!_config.enabled || _file.isEmpty())
            return;
        const QString prefix = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString line = prefix + QStringLiteral(" [") + levelName(level) + QStringLiteral("] [") + tag
                             + QStringLiteral("] ") + message + QLatin1Char('\n');
        rotateIfNeeded();
        QFile f(_file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            std::fprintf(stderr, "AppLogger write failed: %s\n", qPrintable(f.errorString()));
            return;
        }
        const QByteArray bytes = line.toUtf8();
        if (f.write(bytes) != bytes.size())
            std::fprintf(stderr, "AppLogger write failed: %s\n", qPrintable(f.errorString()));
    } catch (...) {
        std::fprintf(stderr, "AppLogger write failed\n");
    }
}
