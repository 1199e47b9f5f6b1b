/*
 * Builds the error for a failed HTTP call and answers questions about it. The type and status are
 * mapped to an AppError kind at construction, so code that knows only AppError can still tell the
 * main cases apart. A failure status also keeps the raw body and a decoded form, from which
 * errorText takes the server's words.
 */
#include "shared/api/http_client_error.h"
#include "shared/data/json.h"

#include <cerrno>

namespace {

// The status matters only for BadResponse: 404 gives NotFound and 500 falls to Io. Time-outs give
// Unavailable, as status 503 does.
AppError::Kind appKindFor(HttpClientError::Type type, int status)
{
    switch (type) {
    case HttpClientError::Type::BadResponse:
        switch (status) {
        case 401:
            return AppError::Kind::Unauthorized;
        case 403:
            return AppError::Kind::Forbidden;
        case 404:
            return AppError::Kind::NotFound;
        case 409:
            return AppError::Kind::Conflict;
        case 503:
            return AppError::Kind::Unavailable;
        default:
            return AppError::Kind::Io;
        }
    case HttpClientError::Type::ConnectTimeout:
    case HttpClientError::Type::SendTimeout:
    case HttpClientError::Type::ReceiveTimeout:
    case HttpClientError::Type::ConnectionError:
        return AppError::Kind::Unavailable;
    default:
        return AppError::Kind::Io;
    }
}

} // namespace

// Passes status 0, which marks a failure without a status from the server.
HttpClientError::HttpClientError(Type type, const QString &message, const QString &method, const QString &url)
    : HttpClientError(type, message, method, url, 0)
{
}

HttpClientError::HttpClientError(Type type, const QString &message, const QString &method, const QString &url,
                                 int statusCode)
    : AppError(message, appKindFor(type, statusCode)), _type(type), _statusCode(statusCode), _method(method),
      _url(url)
{
}

HttpClientError HttpClientError::badResponse(int statusCode, const QByteArray &body, const QString &method,
                                             const QString &url)
{
    HttpClientError e(Type::BadResponse,
                      QStringLiteral("Сервер отклонил запрос %1 %2: код ответа %3").arg(method, url).arg(statusCode),
                      method, url, statusCode);
    e._rawBody = body;
    // A blank body leaves the pointer null. A body such as plain Bad Gateway is not JSON and is
    // kept as a JSON string.
    if (!body.trimmed().isEmpty()) {
        Json decoded = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
        e._responseBody = std::make_shared<const Json>(decoded.is_discarded() ? Json(QString::fromUtf8(body)) : decoded);
    }
    return e;
}

const Json &HttpClientError::responseBody() const
{
    // Static, so that a reference can be returned even when there is no body.
    static const Json none;
    return _responseBody ? *_responseBody : none;
}

std::optional<QString> HttpClientError::errorText() const
{
    const Json *error = json::member(responseBody(), "error");
    // {"error": "busy"} gives busy, while {"error": 5} gives none.
    if (!error || !error->is_string())
        return std::nullopt;
    return error->get<QString>();
}

HttpClientError HttpClientError::wrappingOsError(int osError, const QString &message, const QString &method,
                                                 const QString &url)
{
    // Type Unknown maps to kind Io even for ECONNREFUSED, so a lost connection has to be
    // recognised through wrapsSocketError.
    HttpClientError e(Type::Unknown, message, method, url);
    e._osError = osError;
    return e;
}

bool HttpClientError::wrapsSocketError() const
{
    // Without a wrapped errno the value is 0, which falls to the default.
    switch (_osError) {
    case ECONNREFUSED:
    case ECONNRESET:
    case ECONNABORTED:
    case ENETUNREACH:
    case ENETDOWN:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ETIMEDOUT:
    case EPIPE:
        return true;
    default:
        return false;
    }
}

QString HttpClientError::typeName(Type type)
{
    switch (type) {
    case Type::ConnectTimeout:
        return QStringLiteral("connectionTimeout");
    case Type::SendTimeout:
        return QStringLiteral("sendTimeout");
    case Type::ReceiveTimeout:
        return QStringLiteral("receiveTimeout");
    case Type::BadCertificate:
        return QStringLiteral("badCertificate");
    case Type::BadResponse:
        return QStringLiteral("badResponse");
    case Type::Cancelled:
        return QStringLiteral("cancel");
    case Type::ConnectionError:
        return QStringLiteral("connectionError");
    // Listed by name and without a default, so a compiler can warn when a new type has no case.
    case Type::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}
