#pragma once

#include <QString>
#include <stdexcept>

// The one exception type of the application. It carries the Russian message
// for the user and a kind that the server maps onto an HTTP status.
class AppError : public std::exception {
public:
    enum class Kind {
        State,           // "Bad state: <message>"
        InvalidArgument, // "Invalid argument (<name>): <message>: <value>"
        NotFound,
        Conflict,
        Forbidden,
        Unauthorized,
        Io,
        Unavailable,
    };

    explicit AppError(QString message, Kind kind = Kind::State);

    static AppError state(const QString &message) { return AppError(message, Kind::State); }
    static AppError invalidArgument(const QString &name, const QString &message, const QString &value = {});
    static AppError notFound(const QString &message) { return AppError(message, Kind::NotFound); }
    static AppError conflict(const QString &message) { return AppError(message, Kind::Conflict); }
    static AppError forbidden(const QString &message) { return AppError(message, Kind::Forbidden); }
    static AppError unauthorized(const QString &message) { return AppError(message, Kind::Unauthorized); }
    static AppError io(const QString &message) { return AppError(message, Kind::Io); }
    // The failure whose full text a server answered, read back on the
    // client: "Bad state: <message>" is the state failure of the message,
    // any other text a failure of the given kind with that text.
    static AppError fromFullText(const QString &text, Kind kind);

    Kind kind() const { return _kind; }
    // The message as the user sees it.
    const QString &message() const { return _message; }
    const QString &argumentName() const { return _argumentName; }
    const QString &argumentValue() const { return _argumentValue; }
    // The full text form: "Bad state: …" and "Invalid argument (…): …: …"
    // for those kinds, the bare message otherwise.
    QString fullText() const;
    // Technical detail for the log (a library's own text), never shown to
    // the user; empty when the message says all.
    const QString &detail() const { return _detail; }
    AppError &setDetail(QString detail)
    {
        _detail = std::move(detail);
        return *this;
    }

    const char *what() const noexcept override { return _utf8.constData(); }

private:
    QString _message;
    Kind _kind;
    QString _argumentName;
    QString _argumentValue;
    QString _detail;
    QByteArray _utf8;
};

// Text form of any exception caught as std::exception.
QString exceptionText(const std::exception &e);
