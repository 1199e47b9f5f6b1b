#pragma once

#include "core/utils/app_error.h"
#include "shared/data/json_support.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// The failure of one HTTP call of the API client. Callers tell the kinds
// apart (a time-out or a refused connection means the server is out of
// reach; a failure status carries the server's answer), so the kind, the
// status and the decoded answer body travel with the error. The body is
// deliberately not lifted into the message: the message describes the
// failed call, the body stays for the few callers that look into it.
class HttpClientError : public AppError {
public:
    enum class Type {
        ConnectTimeout,
        SendTimeout,
        ReceiveTimeout,
        BadCertificate,
        BadResponse, // a status outside 200..299
        Cancelled,
        ConnectionError,
        Unknown,
    };

    HttpClientError(Type type, const QString &message, const QString &method = {}, const QString &url = {});

    static HttpClientError badResponse(int statusCode, const QByteArray &body, const QString &method,
                                       const QString &url);
    // A failure that wraps an operating-system socket error (errno value).
    static HttpClientError wrappingOsError(int osError, const QString &message, const QString &method,
                                           const QString &url);

    Type type() const { return _type; }
    // The status code of a failure status, 0 otherwise.
    int statusCode() const { return _statusCode; }
    // The decoded answer of a failure status: the JSON value when the body
    // is JSON, a JSON string of the raw text otherwise, null without a body.
    const Json &responseBody() const;
    // The text of the answer's {"error": text}, none when it holds no text
    // there: the server's words for why it refused.
    std::optional<QString> errorText() const;
    const QByteArray &rawResponseBody() const { return _rawBody; }
    const QString &method() const { return _method; }
    const QString &url() const { return _url; }
    // The errno value of the socket failure this error wraps, 0 when none.
    int osError() const { return _osError; }
    // Whether the wrapped errno is a refused, reset or unreachable
    // connection or a failed name look-up.
    bool wrapsSocketError() const;

    static QString typeName(Type type);

private:
    HttpClientError(Type type, const QString &message, const QString &method, const QString &url, int statusCode);

    Type _type;
    int _statusCode = 0;
    // Shared so that the error stays cheap to copy and its header needs only
    // the name of the JSON type.
    std::shared_ptr<const Json> _responseBody;
    QByteArray _rawBody;
    QString _method;
    QString _url;
    int _osError = 0;
};
