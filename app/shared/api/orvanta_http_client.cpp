/*
 * Performs one blocking HTTP request through libcurl and turns its outcome into an HttpResponse or
 * a typed exception. send() leases a pooled handle, sets it up from scratch and runs it; meanwhile
 * libcurl calls the header, body and progress callbacks on the same thread, and these fill a
 * Transfer with the answer and the reason for any abort. Afterwards send() reads that reason to
 * choose the error type. Cookies live in a share handle common to the pooled handles and are
 * written to the jar file after an answered call. The pool, the jar path and the shared data have
 * locks of their own, so several threads can send at once.
 */
#include "shared/api/orvanta_http_client.h"

#include "shared/api/private_file.h"

#include <QFile>
#include <QList>

#include "shared/api/curl_library.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// What a failed transfer means, in the user's words.
QString transportFailureText(CURLcode rc)
{
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("не удалось найти адрес сервера");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("не удалось найти адрес прокси-сервера");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("сервер не принимает соединения");
    case CURLE_SEND_ERROR:
        return QStringLiteral("не удалось отправить данные");
    case CURLE_RECV_ERROR:
        return QStringLiteral("не удалось получить данные");
    case CURLE_GOT_NOTHING:
        return QStringLiteral("сервер закрыл соединение, не ответив");
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("ответ сервера оборвался");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("сервер не ответил вовремя");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("сертификат сервера не прошёл проверку");
    case CURLE_SSL_CERTPROBLEM:
        return QStringLiteral("ошибка сертификата клиента");
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("не удалось прочитать файл корневых сертификатов");
    case CURLE_SSL_ISSUER_ERROR:
        return QStringLiteral("издатель сертификата сервера не принят");
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return QStringLiteral("ключ сервера не совпадает с ожидаемым");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("не удалось установить защищённое соединение");
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("протокол адреса не поддерживается");
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("неверный адрес");
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("слишком много перенаправлений");
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("не хватило памяти");
    default:
        break;
    }
    // Codes not listed above keep their number, so the message still tells them apart.
    return QStringLiteral("сбой передачи данных (код %1)").arg(int(rc));
}

using Clock = std::chrono::steady_clock;

// libcurl itself, loaded on first use (the global initialisation with it).
const CurlLibrary &curl()
{
    return CurlLibrary::get();
}

// libcurl reports a stop by callback with the same few codes whatever the cause, so the callback
// notes the cause here before it stops the transfer.
enum class AbortReason { None, SendTimeout, ReceiveTimeout, Cancelled };

// State of one call. It lives on the stack of send(), and the callbacks reach it through their
// user pointer, on the thread that runs the transfer, so it needs no lock.
struct Transfer {
    const HttpRequest *request = nullptr;
    CURL *handle = nullptr;
    HttpResponse response;
    AbortReason abort = AbortReason::None;
    Clock::time_point connectedAt{};
    Clock::time_point lastActivity{};
    bool connected = false;
    bool uploadDone = false;
    // Starts at -1 so that the first reported count, even 0, differs from it and sets the activity
    // time.
    curl_off_t lastDl = -1;
    // An exception of the caller's data callback, carried past libcurl's C
    // frames and rethrown once the transfer has ended.
    std::exception_ptr failure;
};

struct HeaderListFree {
    void operator()(curl_slist *list) const { curl().slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListFree>;

// slist_append copies the text, so the caller's line may be a temporary. When it fails the old
// list is unchanged and still owned by the caller, so the throw leaks nothing.
void appendHeader(HeaderList &list, const char *line)
{
    curl_slist *grown = curl().slist_append(list.get(), line);
    if (!grown)
        throw std::bad_alloc();
    (void)list.release(); // grown starts with the old nodes
    list.reset(grown);
}

// Gets one header line per call. It must return the full size, because libcurl takes any other
// number as a failed write and ends the transfer.
size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    QByteArray line(data, qsizetype(n));
    t->lastActivity = Clock::now();
    // Once the server answers, the send phase counts as over even if body bytes remain, and the
    // receive limit takes its place.
    t->uploadDone = true;
    line = line.trimmed();
    if (line.startsWith("HTTP/")) {
        // A new status line (an interim 100 answer came first): start over.
        t->response.headers.clear();
        return n;
    }
    const qsizetype colon = line.indexOf(':');
    // Skips the blank line that closes the headers. The split is at the first colon, so "Location:
    // a:b" gives the value "a:b".
    if (colon > 0) {
        QByteArray name = line.left(colon).trimmed();
        QByteArray value = line.mid(colon + 1).trimmed();
        // The body comes in pieces of a few kilobytes: room made once for
        // the length announced, up to a bound a false length cannot pass.
        constexpr qint64 kLargestReserve = 64 * 1024 * 1024;
        // Pointless with onData, whose pieces are not gathered here. An announced 10 MB is
        // reserved whole; for 1 GB only 64 MiB is reserved and append() grows the rest.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0 && !t->request->onData) {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            if (ok && length > 0)
                t->response.body.reserve(qsizetype(std::min(length, kLargestReserve)));
        }
        t->response.headers.append({std::move(name), std::move(value)});
    }
    return n;
}

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    t->lastActivity = Clock::now();
    t->uploadDone = true;
    if (t->request->onData) {
        long status = 0;
        // Asked from the handle because response.statusCode is filled only after the transfer has
        // ended.
        curl().easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
        const bool success = status >= 200 && status <= 299;
        // An error answer is kept from the data callback unless the request accepts any status.
        // Its body is gathered below instead, so the exception from send() can carry it.
        if (success || t->request->acceptAnyStatus) {
            try {
                if (t->request->onData(QByteArray(data, qsizetype(n))))
                    return n;
            } catch (...) {
                t->failure = std::current_exception();
            }
            t->abort = AbortReason::Cancelled;
            // Anything but n makes libcurl stop with CURLE_WRITE_ERROR. This covers both a
            // callback that returned false and one that threw.
            return 0;
        }
    }
    t->response.body.append(data, qsizetype(n));
    return n;
}

// libcurl calls this again and again during a transfer, about once a second when nothing moves, so
// the limits are kept to roughly that precision. A non-zero return ends the transfer.
int onProgress(void *user, curl_off_t, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow)
{
    auto *t = static_cast<Transfer *>(user);
    const auto now = Clock::now();
    // Checked before the connection test so that a cancel also works while still connecting.
    if (t->request->cancelFlag && t->request->cancelFlag->load()) {
        t->abort = AbortReason::Cancelled;
        return 1;
    }
    if (!t->connected) {
        curl_off_t connectTime = 0;
        curl().easy_getinfo(t->handle, CURLINFO_CONNECT_TIME_T, &connectTime);
        if (connectTime <= 0)
            return 0; // still connecting: the connect limit of curl applies
        t->connected = true;
        t->connectedAt = now;
        // The receive clock starts anew, so time spent connecting is not charged to the server's
        // silence.
        t->lastActivity = now;
    }
    // A request with nothing to upload has a total of 0 and passes at once. With 1000 bytes to
    // send, 400 sent keeps the send phase and 1000 ends it, which restarts the silence clock.
    if (!t->uploadDone && (ultotal <= 0 || ulnow >= ultotal)) {
        t->uploadDone = true;
        t->lastActivity = now;
    }
    if (dlnow != t->lastDl) {
        t->lastDl = dlnow;
        t->lastActivity = now;
    }
    const HttpRequest &r = *t->request;
    if (!t->uploadDone) {
        // Counts the whole upload from the moment of connection, progress or not; zero means no
        // limit.
        if (r.sendTimeout.count() > 0 && now - t->connectedAt > r.sendTimeout) {
            t->abort = AbortReason::SendTimeout;
            return 1;
        }
        return 0;
    }
    // Counts silence only. With a limit of 60000 ms and the last byte at second 10, the first call
    // after second 70 aborts, while a steady download may run far longer.
    if (r.receiveTimeout.count() > 0 && now - t->lastActivity > r.receiveTimeout) {
        t->abort = AbortReason::ReceiveTimeout;
        return 1;
    }
    return 0;
}

} // namespace

// Ignores case and keeps arrival order, for headers such as Set-Cookie that may come more than
// once; the list is empty when there is none.
QList<QByteArray> HttpResponse::headerValues(const QByteArray &name) const
{
    QList<QByteArray> out;
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            out.append(h.second);
    return out;
}

struct OrvantaHttpClient::Impl {
    // Made with the first call that keeps cookies: a client made at start
    // (the home screen's update check among them) loads libcurl and its
    // dependencies only once it sends.
    std::once_flag shareOnce;
    CURLSH *share = nullptr;
    // One mutex for each kind of shared data, indexed by the value libcurl passes, so a DNS lookup
    // does not wait for cookie work.
    std::mutex shareLocks[CURL_LOCK_DATA_LAST];
    std::mutex poolMutex;
    // Holds only handles not in use; a leased one belongs to its call until release().
    std::vector<CURL *> idle;
    // Goes up with each resetTransport(), so a handle can be recognised as taken before the reset.
    quint64 generation = 0;
    mutable std::mutex jarMutex;
    QString jarFile;

    // The access kind is ignored and the lock is exclusive for readers too; the unlock callback is
    // not told the kind and could not tell them apart.
    static void lockShare(CURL *, curl_lock_data data, curl_lock_access, void *user)
    {
        static_cast<Impl *>(user)->shareLocks[data].lock();
    }
    static void unlockShare(CURL *, curl_lock_data data, void *user)
    {
        static_cast<Impl *>(user)->shareLocks[data].unlock();
    }

    CURLSH *sharedHandle()
    {
        // Threads arriving together wait until the share is complete. The lock functions are set
        // before any data is shared, and the share keeps this pointer, so Impl must stay at one
        // address.
        std::call_once(shareOnce, [this] {
            CURLSH *made = curl().share_init();
            curl().share_setopt(made, CURLSHOPT_LOCKFUNC, &Impl::lockShare);
            curl().share_setopt(made, CURLSHOPT_UNLOCKFUNC, &Impl::unlockShare);
            curl().share_setopt(made, CURLSHOPT_USERDATA, this);
            // Lets a cookie received on one pooled handle go out with a request on another.
            curl().share_setopt(made, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
            curl().share_setopt(made, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            share = made;
        });
        return share;
    }

    CURL *acquire(quint64 &gen)
    {
        std::lock_guard lock(poolMutex);
        // Read under the same lock as the handle is taken, so a reset cannot fall between the two.
        gen = generation;
        if (!idle.empty()) {
            // The handle returned last goes out first, as its connections are the likeliest to be
            // still open.
            CURL *h = idle.back();
            idle.pop_back();
            return h;
        }
        return curl().easy_init();
    }

    void release(CURL *h, quint64 gen)
    {
        std::lock_guard lock(poolMutex);
        // A handle taken at generation 0 and returned after a reset made it 1 is closed together
        // with its old connections instead of rejoining the pool.
        if (gen == generation) {
            idle.push_back(h);
            return;
        }
        curl().easy_cleanup(h);
    }

    void saveJar(CURL *h)
    {
        // Held until the file is written, so calls that end together write one after the other and
        // the path cannot change midway.
        std::lock_guard lock(jarMutex);
        if (jarFile.isEmpty())
            return;
        struct curl_slist *cookies = nullptr;
        if (curl().easy_getinfo(h, CURLINFO_COOKIELIST, &cookies) != CURLE_OK)
            return;
        QByteArray text = "# cookies of the Orvanta API client\n";
        // One cookie to a line, the form setCookieJarFile() reads back.
        for (auto *c = cookies; c; c = c->next)
            text += QByteArray(c->data) + '\n';
        // Freed before the write, whose exception would otherwise skip it; text already has its
        // own copy.
        curl().slist_free_all(cookies);
        try {
            private_file::writeAtomically(jarFile, text);
        } catch (const AppError &) {
            // The jar only spares a new login after a restart; a failed write
            // must not fail the call that was answered.
        }
    }
};

// A pooled handle for the length of one call: whatever way the call ends, the
// handle drops what pointed into the call's own memory and goes back to the pool.
class OrvantaHttpClient::Lease {
public:
    explicit Lease(Impl &impl) : _impl(impl), _handle(impl.acquire(_generation)) {}
    ~Lease()
    {
        if (!_handle)
            return;
        // The header list and the error buffer are locals of send(); a pooled handle must not keep
        // pointers to them.
        curl().easy_setopt(_handle, CURLOPT_HTTPHEADER, nullptr);
        curl().easy_setopt(_handle, CURLOPT_ERRORBUFFER, nullptr);
        // libcurl's easy_reset forgets the list of cookie files without
        // freeing it; an empty name is added to it on every call with a jar,
        // so it is cleared here (the shared cookies themselves stay).
        if (_cookieEngine)
            curl().easy_setopt(_handle, CURLOPT_COOKIEFILE, nullptr);
        _impl.release(_handle, _generation);
    }
    // A copy would return the same handle to the pool twice, and two calls could then share it.
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;

    CURL *handle() const { return _handle; }
    void useCookieEngine() { _cookieEngine = true; }

private:
    Impl &_impl;
    // Must stay declared before _handle: acquire() writes the generation while _handle is being
    // initialised, and in the opposite order the initial 0 would overwrite it.
    quint64 _generation = 0;
    CURL *_handle = nullptr;
    bool _cookieEngine = false;
};

OrvantaHttpClient::OrvantaHttpClient() : _impl(std::make_unique<Impl>()) {}

// Handles go before the share, since libcurl refuses to free a share that is still attached to
// one. Calls must have ended by now, because leased handles are not in the idle list. A client
// that never needed libcurl does not load it here.
OrvantaHttpClient::~OrvantaHttpClient()
{
    for (CURL *h : _impl->idle)
        curl().easy_cleanup(h);
    if (_impl->share)
        curl().share_cleanup(_impl->share);
}

void OrvantaHttpClient::setCookieJarFile(const QString &path)
{
    {
        std::lock_guard lock(_impl->jarMutex);
        _impl->jarFile = path;
    }
    QFile file(path);
    // No file yet, as on a first start, is not an error: the path is already set and the first
    // answered call creates the file.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    CURLSH *share = _impl->sharedHandle();
    // A temporary handle serves only to feed the cookies into the share, where they stay after it
    // is closed.
    CURL *h = curl().easy_init();
    curl().easy_setopt(h, CURLOPT_SHARE, share);
    curl().easy_setopt(h, CURLOPT_COOKIEFILE, "");
    for (QByteArray line : lines) {
        line = line.trimmed();
        // In this cookie format "#HttpOnly_" marks a real cookie, not a remark. Skipping such
        // lines with the other "#" lines would lose HttpOnly cookies at each restart.
        if (line.isEmpty() || (line.startsWith('#') && !line.startsWith("#HttpOnly_")))
            continue;
        curl().easy_setopt(h, CURLOPT_COOKIELIST, line.constData());
    }
    curl().easy_cleanup(h);
}

QString OrvantaHttpClient::cookieJarFile() const
{
    std::lock_guard lock(_impl->jarMutex);
    return _impl->jarFile;
}

// Idle handles are closed now and leased ones when they come back, so later calls open new
// connections. The cookies survive, being in the share.
void OrvantaHttpClient::resetTransport()
{
    std::vector<CURL *> dropped;
    {
        std::lock_guard lock(_impl->poolMutex);
        ++_impl->generation;
        // Swapped out so that closing connections happens without the lock and other calls can get
        // a handle meanwhile.
        dropped.swap(_impl->idle);
    }
    for (CURL *h : dropped)
        curl().easy_cleanup(h);
}

HttpResponse OrvantaHttpClient::send(const HttpRequest &request)
{
    // Declared before the lease: the handle points at them until the lease ends.
    HeaderList headers;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    Lease lease(*_impl);
    CURL *h = lease.handle();
    if (!h)
        throw HttpClientError(HttpClientError::Type::Unknown, QStringLiteral("Не удалось подготовить HTTP-запрос"),
                              QString::fromLatin1(request.method), request.url);
    // Clears the options of the previous call but keeps the open connections, which are the point
    // of the pool. It must come before the options below.
    curl().easy_reset(h);

    Transfer t;
    t.request = &request;
    t.handle = h;
    t.lastActivity = Clock::now();

    const QByteArray url = request.url.toUtf8();
    const QByteArray method = request.method.toUpper();
    curl().easy_setopt(h, CURLOPT_URL, url.constData());
    curl().easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl from using signals for its timeouts, which would be unsound with several
    // threads.
    curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(h, CURLOPT_TCP_NODELAY, 1L);
    if (!cookieJarFile().isEmpty()) {
        curl().easy_setopt(h, CURLOPT_SHARE, _impl->sharedHandle());
        curl().easy_setopt(h, CURLOPT_COOKIEFILE, ""); // cookie engine on, cookies live in the share
        lease.useCookieEngine();
    }
    curl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeout.count()));
    if (request.totalTimeout.count() > 0)
        curl().easy_setopt(h, CURLOPT_TIMEOUT_MS, long(request.totalTimeout.count()));
    const QByteArray caBundle = QFile::encodeName(request.caBundleFile);
    if (!caBundle.isEmpty())
        curl().easy_setopt(h, CURLOPT_CAINFO, caBundle.constData());
    curl().easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
    curl().easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    curl().easy_setopt(h, CURLOPT_WRITEDATA, &t);
    // Progress calls are off by default; without this line neither the cancel flag nor the send
    // and receive limits would work.
    curl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl().easy_setopt(h, CURLOPT_XFERINFODATA, &t);

    if (method == "GET") {
        curl().easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl().easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        // The explicit size lets binary bodies with zero bytes go out whole. libcurl does not copy
        // the body, so request must live until the transfer ends. Setting the fields makes the
        // request a POST, and other methods such as PUT only replace the word.
        curl().easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl().easy_setopt(h, CURLOPT_POSTFIELDS, request.body.constData());
        if (method != "POST")
            curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    bool hasContentType = false;
    for (const auto &hdr : request.headers) {
        if (hdr.first.compare("Content-Type", Qt::CaseInsensitive) == 0)
            hasContentType = true;
        // curl counts the body itself; a second Content-Length would clash.
        if (hdr.first.compare("Content-Length", Qt::CaseInsensitive) == 0 && method != "GET" && method != "HEAD")
            continue;
        const QByteArray line = hdr.first + ": " + hdr.second;
        appendHeader(headers, line.constData());
    }
    if (!hasContentType && method != "GET" && method != "HEAD")
        appendHeader(headers, "Content-Type:"); // no form-urlencoded default
    // Removes the "Expect: 100-continue" libcurl may add for larger bodies, and with it the wait
    // for an interim answer.
    appendHeader(headers, "Expect:");
    curl().easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode rc = curl().easy_perform(h);

    long status = 0;
    curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    long osErrno = 0;
    curl().easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno);
    // A status can be there although the transfer failed, for instance when the body broke off
    // after the headers. Their cookies already count, so the jar is saved then too.
    const bool gotAnswer = rc == CURLE_OK || status > 0;
    if (gotAnswer)
        _impl->saveJar(h);
    // Comes after the jar is saved and before the codes are read, or the caller's own exception
    // would turn into a plain cancellation.
    if (t.failure)
        std::rethrow_exception(t.failure);

    const QString methodText = QString::fromLatin1(method);
    using Type = HttpClientError::Type;
    if (rc != CURLE_OK) {
        // The user reads the Russian words; libcurl's own stay in the log.
        const QString detail =
            errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl().easy_strerror(rc));
        const QString reason = transportFailureText(rc);
        // Throws in each case, so the breaks after its calls are not reached.
        const auto fail = [&](Type type, const QString &message) {
            HttpClientError e(type, message, methodText, request.url);
            e.setDetail(detail);
            throw e;
        };
        switch (rc) {
        case CURLE_ABORTED_BY_CALLBACK:
        case CURLE_WRITE_ERROR:
            // Here the reason noted by the callbacks decides the type. If none was noted, the
            // break leads to the general error below.
            if (t.abort == AbortReason::SendTimeout)
                fail(Type::SendTimeout, QStringLiteral("Истекло время отправки запроса на сервер (%1)").arg(request.url));
            if (t.abort == AbortReason::ReceiveTimeout)
                fail(Type::ReceiveTimeout, QStringLiteral("Истекло время ожидания ответа сервера (%1)").arg(request.url));
            if (t.abort == AbortReason::Cancelled)
                fail(Type::Cancelled, QStringLiteral("Запрос отменён (%1)").arg(request.url));
            break;
        case CURLE_OPERATION_TIMEDOUT:
            fail(Type::ConnectTimeout, QStringLiteral("Истекло время подключения к серверу (%1): %2").arg(request.url, reason));
            break;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            fail(Type::ConnectionError, QStringLiteral("Ошибка соединения с сервером (%1): %2").arg(request.url, reason));
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            fail(Type::BadCertificate, QStringLiteral("Сертификат сервера не принят (%1): %2").arg(request.url, reason));
            break;
        default:
            break;
        }
        // What is left, such as a malformed address or a failed TLS handshake, carries the
        // system's error number along.
        HttpClientError e = HttpClientError::wrappingOsError(
            int(osErrno), QStringLiteral("Ошибка HTTP-запроса (%1): %2").arg(request.url, reason), methodText, request.url);
        e.setDetail(detail);
        throw e;
    }

    t.response.statusCode = int(status);
    // Redirects are not followed, so a 302 ends here as a bad response like a 404 or 500, unless
    // the request accepts any status.
    if (!request.acceptAnyStatus && (status < 200 || status > 299))
        throw HttpClientError::badResponse(int(status), t.response.body, methodText, request.url);
    // The move is needed because a member of a local is not moved implicitly; a plain return would
    // copy the response.
    return std::move(t.response);
}
