#pragma once

#include "shared/api/http_client_error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QString url;
    HttpHeaderList headers;
    QByteArray body;
    // 0 means no limit. The receive limit is the longest wait for the answer
    // or for its next piece of data; the send limit the time the whole body
    // may take to go out.
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds receiveTimeout{60000};
    std::chrono::milliseconds sendTimeout{0};
    // 0 means no limit: the longest the whole call may take, answer included.
    std::chrono::milliseconds totalTimeout{0};
    // A PEM file of further trusted certificate authorities for HTTPS; the
    // system's store when empty. Certificates are always checked.
    QString caBundleFile;
    // When set, the answer body is handed over piece by piece as it arrives
    // (server-sent events) instead of being collected; returning false
    // cancels the call.
    std::function<bool(const QByteArray &)> onData;
    // Set from another thread to cancel the call.
    const std::atomic_bool *cancelFlag = nullptr;
    // A status outside 200..299 throws a bad-response error unless this is set.
    bool acceptAnyStatus = false;
};

struct HttpResponse {
    int statusCode = 0;
    HttpHeaderList headers; // in arrival order, names as sent
    QByteArray body;

    // Every value of the header (name compared without case).
    QList<QByteArray> headerValues(const QByteArray &name) const;
};

// A thread-safe synchronous HTTP client over libcurl, meant to be called from
// worker threads. Connections are pooled and reused. Cookies are kept only
// with a jar file: then they are shared by every call of the client, loaded
// from the file and written back (mode 0600) after every answer, failure
// statuses included; without one no cookie is sent or kept.
class OrvantaHttpClient {
public:
    OrvantaHttpClient();
    ~OrvantaHttpClient();
    OrvantaHttpClient(const OrvantaHttpClient &) = delete;
    OrvantaHttpClient &operator=(const OrvantaHttpClient &) = delete;

    // Loads the jar when the file exists and keeps it up to date from then on.
    void setCookieJarFile(const QString &path);
    QString cookieJarFile() const;

    // Throws HttpClientError for every failure; see HttpRequest for statuses.
    HttpResponse send(const HttpRequest &request);

    // Drops the pooled connections; calls under way finish on theirs and
    // their handles are discarded afterwards. Cookies stay.
    void resetTransport();

private:
    struct Impl;
    class Lease;
    std::unique_ptr<Impl> _impl;
};
