/*
 * Turns API paths into HTTP requests under one base address, decodes the JSON answers and keeps
 * the bearer token that goes out with them. Requests pass through perform(), and a failed one goes
 * on to intercept(), which may refresh the token and resend once before it reports the failure.
 * Login and refresh both end in applyAuthResponse(), which puts the token in memory and then in
 * storage. One mutex guards the token, the refresh under way and the two callbacks; it is held for
 * short reads and writes and released before network calls and callbacks.
 */
#include "shared/api/orvanta_api_client.h"
#include "shared/data/json.h"

#include "shared/api/private_file.h"
#include "shared/api/server_connection_error.h"
#include "shared/services/logging/app_logger.h"

#include <QDateTime>
#include <QDir>
#include <QUrl>

#include <condition_variable>

namespace {

const QString kLogTag = QStringLiteral("ApiClient");

// A 401 on these two paths is about the credentials themselves, so intercept() must not answer it
// with a refresh. Without the refresh path here, a refused refresh would enter
// refreshAccessToken() again, find its own flight and wait for itself forever.
bool pathEndsWithAuthExchange(const QString &path)
{
    return path.endsWith(QLatin1String("/auth/login")) || path.endsWith(QLatin1String("/auth/refresh"));
}

// Replaces the first header of that name, ignoring case, and appends only when there is none. A
// resent request thus carries one Authorization line instead of the old and the new one.
void setHeader(HttpHeaderList &headers, const QByteArray &name, const QByteArray &value)
{
    for (auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    headers.append({name, value});
}

// An absent header gives an empty value, so in intercept() a request sent without a token differs
// from whatever token is held now.
QByteArray headerValue(const HttpHeaderList &headers, const QByteArray &name)
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

} // namespace

// Result of one refresh, shared by the thread that runs it and those that wait for it. It is held
// by shared_ptr, so waiters can still read it after the client has let go of the flight.
struct OrvantaApiClient::RefreshFlight {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;

    void finish(std::exception_ptr e)
    {
        {
            // Both fields change under the lock, so a waiter that sees done also sees the matching
            // error.
            std::lock_guard lock(mutex);
            done = true;
            error = std::move(e);
        }
        cv.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        // The predicate covers spurious wakeups and a thread that comes after finish(): it finds
        // done set and does not block.
        cv.wait(lock, [this] { return done; });
        if (error)
            std::rethrow_exception(error);
    }
};

void configureHttpClientForPlatform(OrvantaHttpClient &client, const QString &applicationRoot)
{
    const QString root = private_file::credentialDirectory(applicationRoot);
    if (root.isEmpty())
        return;
    const QString folder = QDir(root).filePath(QStringLiteral("http_cookies"));
    // A folder that cannot be made is only logged. The jar path is set all the same, which is what
    // makes the HTTP client keep cookies in memory during this run.
    try {
        private_file::ensureDirectory(folder);
    } catch (const AppError &e) {
        AppLogger::instance().warning(e.message(), kLogTag);
    }
    client.setCookieJarFile(QDir(folder).filePath(QStringLiteral("cookies.txt")));
}

// A stored token is not loaded here; until restoreAccessTokenFromStorage(), a login or a refresh
// supplies one, requests go out without Authorization.
OrvantaApiClient::OrvantaApiClient(const QString &serverUrl, const QString &applicationRoot,
                                   const ApiClientOptions &options)
    : _options(options),
      _baseUrl(normalizeBaseUrl(serverUrl)),
      _storage(createAccessTokenStorage(private_file::credentialDirectory(applicationRoot))),
      _http(std::make_unique<OrvantaHttpClient>())
{
    configureHttpClientForPlatform(*_http, applicationRoot);
}

OrvantaApiClient::~OrvantaApiClient() = default;

// For example " server/api/ " is trimmed to "server/api/", loses its slash and gets "/v1", which
// gives "server/api/v1". An address that already ends so comes back unchanged.
QString OrvantaApiClient::normalizeBaseUrl(const QString &serverUrl)
{
    QString url = serverUrl.trimmed();
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    if (url.endsWith(QLatin1String("/api/v1")))
        return url;
    if (url.endsWith(QLatin1String("/api")))
        return url + QStringLiteral("/v1");
    return url + QStringLiteral("/api/v1");
}

QString OrvantaApiClient::cookieJarFile() const
{
    return _http->cookieJarFile();
}

// The token is copied into the headers at this moment, so a later login or refresh does not alter
// a built request; intercept() relies on that to notice an outdated one. Do not call it with
// _mutex held, since it locks the mutex itself.
HttpRequest OrvantaApiClient::buildRequest(const QByteArray &method, const QString &path, const ApiQuery &query) const
{
    HttpRequest r;
    r.method = method;
    QString url = _baseUrl + path;
    if (!query.isEmpty()) {
        // Key and value are encoded separately, so a "&" or "=" inside a value cannot split the
        // pair: ids with "1,2" becomes ids=1%2C2.
        QStringList parts;
        for (const auto &[key, value] : query)
            parts.append(QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value)));
        // A path that brings its own query is continued: "/a?x=1" with y=2 gives "/a?x=1&y=2".
        url += (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + parts.join(QLatin1Char('&'));
    }
    r.url = url;
    r.connectTimeout = _options.connectTimeout;
    r.receiveTimeout = _options.receiveTimeout;
    // Zero switches the send limit off in the HTTP client; postBytes() sets a real one for its
    // large body.
    r.sendTimeout = std::chrono::milliseconds(0);
    r.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    std::lock_guard lock(_mutex);
    if (_accessToken && !_accessToken->isEmpty())
        r.headers.append({QByteArray("Authorization"), "Bearer " + _accessToken->toUtf8()});
    return r;
}

HttpRequest OrvantaApiClient::buildJsonRequest(const QByteArray &method, const QString &path, const ApiQuery &query,
                                               const std::optional<Json> &body) const
{
    HttpRequest r = buildRequest(method, path, query);
    if (body)
        r.body = json::dumpCompact(*body);
    return r;
}

// The path travels beside the request because the URL also holds the query, and intercept()
// decides by how the bare path ends. Exceptions other than HttpClientError pass through untouched.
HttpResponse OrvantaApiClient::perform(const HttpRequest &request, const QString &path)
{
    try {
        return _http->send(request);
    } catch (const HttpClientError &e) {
        return intercept(request, path, e);
    }
}

// Returns only when the resend succeeded; every other way out throws.
HttpResponse OrvantaApiClient::intercept(const HttpRequest &request, const QString &path, const HttpClientError &error)
{
    if (error.type() == HttpClientError::Type::BadResponse && error.statusCode() == 401 &&
        !pathEndsWithAuthExchange(path)) {
        // A request sent before a login (or a refresh) stored the token in
        // use now was refused for its old token: it is sent again with the
        // current one. Refreshing for it would spend the new session's
        // refresh cookie, and a refused refresh would throw that session out.
        bool tokenChanged = false;
        {
            std::lock_guard lock(_mutex);
            // Built exactly as buildRequest() builds the header, so the two texts can be compared.
            // If the token was cleared meanwhile, current is empty and the refresh is tried.
            const QByteArray current =
                _accessToken && !_accessToken->isEmpty() ? "Bearer " + _accessToken->toUtf8() : QByteArray();
            tokenChanged = !current.isEmpty() && current != headerValue(request.headers, "Authorization");
        }
        bool refreshed = false;
        try {
            refreshed = tokenChanged || refreshAccessToken();
        } catch (const std::exception &) {
            // The refresh itself broke (not a refused one): this request ends
            // with its own first failure.
            throw error;
        }
        // False means no token is held after the refresh, so the session is over: the callback is
        // told first, then the caller gets the original 401.
        if (!refreshed) {
            notifyUnauthorized();
            throw error;
        }
        // Only Authorization differs in the copy; method, body and time limits stay as they were.
        HttpRequest resend = request;
        {
            std::lock_guard lock(_mutex);
            setHeader(resend.headers, "Authorization", "Bearer " + _accessToken.value_or(QString()).toUtf8());
        }
        try {
            // Sent directly and not through perform(), so a second 401 is not intercepted again.
            // This is what limits a request to one resend.
            return _http->send(resend);
        } catch (const HttpClientError &second) {
            // An HTTP failure of the resend replaces the first 401, being the newer news; other
            // exceptions fall back to the first error.
            if (isServerConnectionError(second))
                notifyConnectionLost(second);
            throw second;
        } catch (const std::exception &) {
            throw error;
        }
    }
    if (isServerConnectionError(error))
        notifyConnectionLost(error);
    throw error;
}

// A blank body such as " \n" counts as an empty object, while "[1,2]" or broken text throws. The
// request serves only the error's text, which is why runRefresh() can pass an empty one.
Json OrvantaApiClient::decodeObject(const HttpResponse &response, const HttpRequest &request)
{
    if (response.body.trimmed().isEmpty())
        return Json::object();
    // The last argument turns parse exceptions off; malformed text comes back as a discarded value
    // and is caught by the next check.
    Json value = Json::parse(response.body.constBegin(), response.body.constEnd(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        throw HttpClientError(HttpClientError::Type::Unknown,
                              QStringLiteral("Ответ сервера на %1 не является JSON-объектом").arg(request.url),
                              QString::fromLatin1(request.method), request.url);
    return value;
}

Json OrvantaApiClient::jsonCall(const QByteArray &method, const QString &path, const ApiQuery &query,
                                const std::optional<Json> &body)
{
    const HttpRequest request = buildJsonRequest(method, path, query, body);
    return decodeObject(perform(request, path), request);
}

Json OrvantaApiClient::getJson(const QString &path, const ApiQuery &query)
{
    return jsonCall("GET", path, query, std::nullopt);
}

QByteArray OrvantaApiClient::getJsonText(const QString &path, const ApiQuery &query)
{
    return perform(buildJsonRequest("GET", path, query, std::nullopt), path).body;
}

Json OrvantaApiClient::postJson(const QString &path)
{
    return jsonCall("POST", path, {}, std::nullopt);
}

Json OrvantaApiClient::postJson(const QString &path, const std::optional<Json> &body)
{
    return jsonCall("POST", path, {}, body);
}

Json OrvantaApiClient::putJson(const QString &path, const Json &body, const ApiQuery &query)
{
    return jsonCall("PUT", path, query, body);
}

Json OrvantaApiClient::patchJson(const QString &path, const Json &body, const ApiQuery &query)
{
    return jsonCall("PATCH", path, query, body);
}

void OrvantaApiClient::deleteJson(const QString &path)
{
    deleteJson(path, std::nullopt);
}

void OrvantaApiClient::deleteJson(const QString &path, const std::optional<Json> &body, const ApiQuery &query)
{
    perform(buildJsonRequest("DELETE", path, query, body), path);
}

JsonHolder OrvantaApiClient::getValue(const QString &path, const ApiQuery &query)
{
    return getJson(path, query);
}

JsonHolder OrvantaApiClient::postValue(const QString &path)
{
    return postJson(path);
}

JsonHolder OrvantaApiClient::postValue(const QString &path, const JsonHolder &body)
{
    return postJson(path, *body);
}

JsonHolder OrvantaApiClient::putValue(const QString &path, const JsonHolder &body, const ApiQuery &query)
{
    return putJson(path, *body, query);
}

JsonHolder OrvantaApiClient::patchValue(const QString &path, const JsonHolder &body, const ApiQuery &query)
{
    return patchJson(path, *body, query);
}

void OrvantaApiClient::deleteWithQuery(const QString &path, const ApiQuery &query)
{
    deleteJson(path, std::nullopt, query);
}

void OrvantaApiClient::deleteValue(const QString &path, const JsonHolder &body, const ApiQuery &query)
{
    deleteJson(path, *body, query);
}

ApiBytesAnswer OrvantaApiClient::getBytes()
{
    const QString path = QStringLiteral("/app-update/program/package");
    HttpRequest request = buildRequest("GET", path, {});
    // The limit is on silence, not on the whole download: 600000 ms lets a slow package take
    // longer than ten minutes as long as bytes keep coming.
    request.receiveTimeout = _options.packageDownloadReceiveTimeout;
    const HttpResponse response = perform(request, path);
    ApiBytesAnswer answer;
    answer.bytes = response.body;
    // Names are lowered so that lookups need not care about the server's spelling; two Set-Cookie
    // lines end up as two values under "set-cookie".
    for (const auto &[name, value] : response.headers)
        answer.headers[QString::fromLatin1(name).toLower()].append(QString::fromLatin1(value));
    return answer;
}

JsonHolder OrvantaApiClient::postBytesValue(const QByteArray &bytes, const QList<QPair<QString, QString>> &extraHeaders)
{
    return postBytes(bytes, extraHeaders);
}

Json OrvantaApiClient::postBytes(const QByteArray &bytes, const QList<QPair<QString, QString>> &extraHeaders)
{
    const QString path = QStringLiteral("/app-update/program/apply");
    HttpRequest request = buildRequest("POST", path, {});
    // Replaces the JSON type that buildRequest() put in.
    setHeader(request.headers, "Content-Type", "application/octet-stream");
    setHeader(request.headers, "Content-Length", QByteArray::number(bytes.size()));
    // Extra headers go through setHeader() too, so one that repeats an existing name overrides it
    // instead of being sent twice.
    for (const auto &[name, value] : extraHeaders)
        setHeader(request.headers, name.toUtf8(), value.toUtf8());
    request.body = bytes;
    // The upload has 900000 ms, or 15 minutes, counted from the connection; after it the server
    // may stay silent for 300000 ms, or 5 minutes.
    request.sendTimeout = _options.packageUploadSendTimeout;
    request.receiveTimeout = _options.packageUploadReceiveTimeout;
    return decodeObject(perform(request, path), request);
}

// An empty token is stored as no token, so has_value() elsewhere means there is something to send.
// Storage is not touched here.
void OrvantaApiClient::setAccessToken(const std::optional<QString> &token)
{
    std::lock_guard lock(_mutex);
    if (token && !token->isEmpty())
        _accessToken = token;
    else
        _accessToken.reset();
}

std::optional<QString> OrvantaApiClient::accessToken() const
{
    std::lock_guard lock(_mutex);
    return _accessToken;
}

// Memory comes first: if saving throws, the running program already has the new token. The expiry
// is kept in UTC, the clock restoreAccessTokenFromStorage() compares with.
void OrvantaApiClient::persistAccessToken(const QString &token, qint64 lifetimeSeconds)
{
    setAccessToken(token);
    const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(lifetimeSeconds);
    _storage->saveAccessToken(token, expiry);
}

// Checks the whole answer before storing anything, so a malformed one throws and leaves the
// previous token in place.
void OrvantaApiClient::applyAuthResponse(const Json &answer)
{
    std::optional<QString> token;
    // Used when expiresIn is absent or null: half an hour.
    qint64 expiresIn = 1800;
    if (answer.is_object()) {
        auto it = answer.find("accessToken");
        if (it != answer.end() && !it->is_null()) {
            if (!it->is_string())
                throw AppError(QStringLiteral("accessToken в ответе входа: ожидается строка"));
            token = it->get<QString>();
        }
        auto ex = answer.find("expiresIn");
        if (ex != answer.end() && !ex->is_null()) {
            // A fraction such as 1800.0 or a quoted "1800" is refused, not converted.
            if (!ex->is_number_integer())
                throw AppError(QStringLiteral("expiresIn в ответе входа: ожидается целое число"));
            expiresIn = ex->get<qint64>();
        }
    }
    if (!token || token->isEmpty())
        throw AppError(QStringLiteral("accessToken missing in auth response"));
    persistAccessToken(*token, expiresIn);
}

// Drops the token from memory and storage; the cookies in the HTTP client's jar are left alone.
void OrvantaApiClient::clearAuth()
{
    setAccessToken(std::nullopt);
    _storage->clear();
}

JsonHolder OrvantaApiClient::loginValue(const QString &login, const QString &password)
{
    // The class name is needed because the parameter login hides the method of the same name.
    return OrvantaApiClient::login(login, password);
}

Json OrvantaApiClient::login(const QString &login, const QString &password)
{
    Json body = Json::object();
    body["login"] = login;
    body["password"] = password;
    Json answer = postJson(QStringLiteral("/auth/login"), body);
    // Runs before the return, so calls the caller makes next already carry the new token.
    applyAuthResponse(answer);
    return answer;
}

JsonHolder OrvantaApiClient::authMeValue()
{
    return authMe();
}

Json OrvantaApiClient::authMe()
{
    return getJson(QStringLiteral("/auth/me"));
}

JsonHolder OrvantaApiClient::sessionValue()
{
    return session();
}

JsonHolder OrvantaApiClient::patchSessionValue(const JsonHolder &changedKeys)
{
    return patchSession(*changedKeys);
}

JsonHolder OrvantaApiClient::sessionYearsValue()
{
    return sessionYears();
}

Json OrvantaApiClient::session()
{
    return getJson(QStringLiteral("/session"));
}

Json OrvantaApiClient::sessionYears()
{
    return getJson(QStringLiteral("/session/years"));
}

Json OrvantaApiClient::patchSession(const Json &changedKeys)
{
    return patchJson(QStringLiteral("/session"), changedKeys);
}

void OrvantaApiClient::logout()
{
    try {
        // Sent before clearAuth(), while the token is still there to identify the session. The
        // answer's body is not decoded, so its form does not matter.
        perform(buildRequest("POST", QStringLiteral("/auth/logout"), {}), QStringLiteral("/auth/logout"));
    } catch (const std::exception &) {
        // Logging out never fails because of the server.
    }
    clearAuth();
}

// Does not ask the server: true means only that a stored token is not known to have expired. One
// without a stored expiry is accepted, and a 401 on first use then leads to a refresh.
bool OrvantaApiClient::restoreAccessTokenFromStorage()
{
    const std::optional<QString> token = _storage->readAccessToken();
    if (!token || token->isEmpty())
        return false;
    const std::optional<QDateTime> expiry = _storage->readAccessExpiresAt();
    if (expiry && *expiry <= QDateTime::currentDateTimeUtc()) {
        _storage->clear();
        return false;
    }
    setAccessToken(token);
    return true;
}

void OrvantaApiClient::runRefresh()
{
    const QString path = QStringLiteral("/auth/refresh");
    // Remembered so that, after a failure, a token set by someone else in the meantime can be told
    // from the one this refresh began with.
    std::optional<QString> startedFrom;
    {
        std::lock_guard lock(_mutex);
        startedFrom = _accessToken;
    }
    Json answer;
    try {
        answer = decodeObject(perform(buildRequest("POST", path, {}), path), HttpRequest{});
    } catch (const HttpClientError &e) {
        AppLogger::instance().info(QStringLiteral("Токен доступа не обновлён: %1").arg(e.message()), kLogTag);
        // A login while the refresh was under way stored a token of its own:
        // the refused refresh ends the old session only.
        bool replaced = false;
        {
            std::lock_guard lock(_mutex);
            replaced = _accessToken != startedFrom;
        }
        if (!replaced)
            clearAuth();
        return;
    }
    // Outside the try block on purpose: an answer without a usable token throws to
    // refreshAccessToken(), which hands the exception to all waiters.
    applyAuthResponse(answer);
}

// The first caller starts the refresh and later ones join its flight. The result tells whether a
// token is held at the end, so one stored by a login in the meantime counts as well.
bool OrvantaApiClient::refreshAccessToken()
{
    std::shared_ptr<RefreshFlight> flight;
    bool starter = false;
    {
        std::lock_guard lock(_mutex);
        if (_refreshInFlight) {
            flight = _refreshInFlight;
        } else {
            flight = std::make_shared<RefreshFlight>();
            _refreshInFlight = flight;
            starter = true;
        }
    }
    if (starter) {
        std::exception_ptr failure;
        // Whatever is thrown must be caught, because without finish() the joined threads would
        // wait forever.
        try {
            runRefresh();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(_mutex);
            // resetAfterConnectionRestored() may have dropped this flight and another may have
            // begun; the comparison keeps the newer one. Clearing comes before finish(), so a
            // later caller starts a fresh refresh instead of joining an ended one.
            if (_refreshInFlight == flight)
                _refreshInFlight.reset();
        }
        flight->finish(failure);
    }
    // The starter passes here too: done is already set, so it does not block, and a failure is
    // rethrown to it as to the others.
    flight->wait();
    std::lock_guard lock(_mutex);
    return _accessToken.has_value();
}

// Forgets a refresh that may hang on a dead connection, so the next refused request starts its
// own. Threads already waiting keep their share of the old flight and leave when it ends.
void OrvantaApiClient::resetAfterConnectionRestored()
{
    {
        std::lock_guard lock(_mutex);
        _refreshInFlight.reset();
    }
    _http->resetTransport();
}

void OrvantaApiClient::setUnauthorizedCallback(std::function<void()> callback)
{
    std::lock_guard lock(_mutex);
    _onUnauthorized = std::move(callback);
}

void OrvantaApiClient::setConnectionLostCallback(std::function<void(const HttpClientError &)> callback)
{
    std::lock_guard lock(_mutex);
    _onConnectionLost = std::move(callback);
}

// The callback is copied under the lock and run after it. It may call clearAuth() or
// accessToken(), which lock the same non-recursive mutex and would deadlock otherwise.
void OrvantaApiClient::notifyUnauthorized()
{
    std::function<void()> cb;
    {
        std::lock_guard lock(_mutex);
        cb = _onUnauthorized;
    }
    if (cb)
        cb();
}

void OrvantaApiClient::notifyConnectionLost(const HttpClientError &error)
{
    std::function<void(const HttpClientError &)> cb;
    {
        std::lock_guard lock(_mutex);
        cb = _onConnectionLost;
    }
    // An unset callback is skipped; calling an empty std::function would throw and hide the
    // connection error.
    if (cb)
        cb(error);
}
