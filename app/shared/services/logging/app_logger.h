#pragma once

#include "shared/services/logging/log_config.h"

#include <QString>
#include <mutex>
#include <optional>

enum class LogLevel { debug, info, warning, error };

// The single program-wide logger. Each message is appended synchronously
// (open, append, close) and logging never throws into its caller. The server
// logs from several worker threads, so one mutex keeps lines whole.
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

    static QString levelName(LogLevel level);

private:
    AppLogger() = default;
    void write(LogLevel level, const QString &message, const QString &tag);
    void rotateIfNeeded();

    mutable std::mutex _mutex;
    LogConfig _config;
    QString _applicationRoot;
    QString _file;
};
