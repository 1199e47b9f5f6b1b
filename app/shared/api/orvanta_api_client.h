#pragma once

#include "shared/api/access_token_storage.h"
#include "shared/api/http_client_error.h"
#include "shared/api/orvanta_http_client.h"
#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Query values go out as their text; callers join lists with "," themselves.
using ApiQuery = QList<QPair<QString, QString>>;

struct ApiBytesAnswer {
    QByteArray bytes;
    // Every header of the answer, each name with its values in arrival order.
    QMap<QString, QStringList> headers;
};

struct ApiClientOptions {
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds receiveTimeout{60000};
    std::chrono::milliseconds packageDownloadReceiveTimeout{600000};
    std::chrono::milliseconds packageUploadSendTimeout{900000};
    std::chrono::milliseconds packageUploadReceiveTimeout{300000};
};

// The desktop program's one way to the built-in server: JSON calls under
// "<server>/api/v1", login and logout, the bearer access token and its
// storage, and the refresh through the HttpOnly refresh cookie with one
// resend of a request the server refused with 401.
//
// Every call is synchronous and may run on any worker thread; never call it
// on the UI thread. Only one refresh runs at a time: requests refused with
// 401 while it runs wait for it and are then sent again once. The two
// callbacks run on the thread of the request that triggered them.
class OrvantaApiClient {
public:
    OrvantaApiClient(const QString &serverUrl, const QString &applicationRoot, const ApiClientOptions &options = {});
    ~OrvantaApiClient();
    OrvantaApiClient(const OrvantaApiClient &) = delete;
    OrvantaApiClient &operator=(const OrvantaApiClient &) = delete;

    // Trimmed, one trailing "/" dropped, "/api/v1" completed.
    static QString normalizeBaseUrl(const QString &serverUrl);
    QString baseUrl() const { return _baseUrl; }

    // Each returns the answer object, an empty object for an answer without
    // body. Failures are HttpClientError (after the 401 handling).
    Json getJson(const QString &path, const ApiQuery &query = {});
    // The answer's body as sent, with the same failures and 401 handling, for
    // an answer the caller reads on its own terms (tens of thousands of
    // numbers read faster than as a JSON value).
    QByteArray getJsonText(const QString &path, const ApiQuery &query = {});
    // Overloads, not a defaulted optional body: a default argument of
    // std::optional<Json> would need the whole JSON library in every file
    // that includes this header.
    Json postJson(const QString &path);
    Json postJson(const QString &path, const std::optional<Json> &body);
    Json putJson(const QString &path, const Json &body, const ApiQuery &query = {});
    Json patchJson(const QString &path, const Json &body, const ApiQuery &query = {});
    // The answer is not read.
    void deleteJson(const QString &path);
    void deleteJson(const QString &path, const std::optional<Json> &body, const ApiQuery &query = {});

    // The same calls for a file that hands the answer to a wire function and
    // builds no JSON itself: the answer comes in a holder, and the body is
    // one, so that the file needs no more than the JSON type's name.
    JsonHolder getValue(const QString &path, const ApiQuery &query = {});
    JsonHolder postValue(const QString &path);
    JsonHolder postValue(const QString &path, const JsonHolder &body);
    JsonHolder putValue(const QString &path, const JsonHolder &body, const ApiQuery &query = {});
    JsonHolder patchValue(const QString &path, const JsonHolder &body, const ApiQuery &query = {});
    void deleteValue(const QString &path, const JsonHolder &body, const ApiQuery &query = {});
    void deleteWithQuery(const QString &path, const ApiQuery &query);

    // The program package of the server (long receive limit).
    ApiBytesAnswer getBytes();
    // Uploads a program package; extra headers follow the content headers.
    Json postBytes(const QByteArray &bytes, const QList<QPair<QString, QString>> &extraHeaders);
    JsonHolder postBytesValue(const QByteArray &bytes, const QList<QPair<QString, QString>> &extraHeaders);

    Json login(const QString &login = {}, const QString &password = {});
    JsonHolder loginValue(const QString &login = {}, const QString &password = {});
    Json authMe();
    JsonHolder authMeValue();
    JsonHolder sessionValue();
    JsonHolder patchSessionValue(const JsonHolder &changedKeys);
    JsonHolder sessionYearsValue();
    Json session();
    Json patchSession(const Json &changedKeys);
    // GET /session/years.
    Json sessionYears();
    bool refreshAccessToken();
    bool restoreAccessTokenFromStorage();
    void logout();
    void clearAuth();
    void setAccessToken(const std::optional<QString> &token);
    std::optional<QString> accessToken() const;
    void persistAccessToken(const QString &token, qint64 lifetimeSeconds);
    void resetAfterConnectionRestored();

    void setUnauthorizedCallback(std::function<void()> callback);
    void setConnectionLostCallback(std::function<void(const HttpClientError &)> callback);

    // The cookie jar file, empty without an application root.
    QString cookieJarFile() const;

private:
    struct RefreshFlight;

    HttpRequest buildRequest(const QByteArray &method, const QString &path, const ApiQuery &query) const;
    HttpRequest buildJsonRequest(const QByteArray &method, const QString &path, const ApiQuery &query,
                                 const std::optional<Json> &body) const;
    HttpResponse perform(const HttpRequest &request, const QString &path);
    HttpResponse intercept(const HttpRequest &request, const QString &path, const HttpClientError &error);
    Json jsonCall(const QByteArray &method, const QString &path, const ApiQuery &query,
                  const std::optional<Json> &body);
    static Json decodeObject(const HttpResponse &response, const HttpRequest &request);
    void applyAuthResponse(const Json &answer);
    void runRefresh();
    void notifyUnauthorized();
    void notifyConnectionLost(const HttpClientError &error);

    ApiClientOptions _options;
    QString _baseUrl;
    std::unique_ptr<AccessTokenStorage> _storage;
    std::unique_ptr<OrvantaHttpClient> _http;

    mutable std::mutex _mutex;
    std::optional<QString> _accessToken;
    std::shared_ptr<RefreshFlight> _refreshInFlight;
    std::function<void()> _onUnauthorized;
    std::function<void(const HttpClientError &)> _onConnectionLost;
};

// Attaches the persistent cookie jar "<root>/http_cookies/cookies.txt" to the
// HTTP client; nothing for a blank application root.
void configureHttpClientForPlatform(OrvantaHttpClient &client, const QString &applicationRoot);
