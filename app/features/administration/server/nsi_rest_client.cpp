/*
 * Downloads a dictionary page by page with GET requests and passes the rows on as they arrive.
 * fetchDictionary is a collector on top of forEachPage, which checks the settings, drives the page
 * loop and leaves each single request to requestPage. The body is brought to UTF-8 before
 * nsi_answer_wire parses it. Since the access key is part of the query, error texts name the bare
 * address and transport messages have the key masked.
 */
#include "features/administration/server/nsi_rest_client.h"

#include "core/utils/app_error.h"
#include "features/administration/domain/nsi_rest_exception.h"
#include "features/administration/server/nsi_answer_wire.h"
#include "shared/api/http_client_error.h"
#include "shared/api/orvanta_http_client.h"
#include "shared/services/config/app_runtime_config.h"

#include <QHash>
#include <QStringDecoder>
#include <QUrl>


namespace {

const QString kMissingKey = QStringLiteral("Не задан userKey для НСИ (секция nsi в orvanta.config.json)");
constexpr qsizetype kErrorBodyLimit = 400;

// The character set a Content-Type names, lower-cased; empty when none.
QByteArray charsetOf(const QList<QByteArray> &contentTypes)
{
    for (const QByteArray &value : contentTypes) {
        for (const QByteArray &part : value.split(';')) {
            const QByteArray p = part.trimmed();
            if (!p.toLower().startsWith("charset="))
                continue;
            // Eight is the length of "charset=", so this keeps what follows the equals sign.
            QByteArray name = p.mid(8).trimmed();
            if (name.size() >= 2 && (name.startsWith('"') || name.startsWith('\'')))
                name = name.mid(1, name.size() - 2);
            return name.trimmed().toLower();
        }
    }
    return {};
}

// JSON is UTF-8: only a character set the answer names otherwise changes
// how its bytes read.
QString decodeBody(const QByteArray &body, const QByteArray &charset)
{
    if (charset.isEmpty() || charset == "utf-8" || charset == "utf8")
        return QString::fromUtf8(body);
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "latin-1" || charset == "l1"
        || charset == "iso_8859-1")
        return QString::fromLatin1(body);
    QStringDecoder decoder(charset.constData());
    // A character set Qt does not know falls back to UTF-8 instead of failing the download.
    if (!decoder.isValid())
        return QString::fromUtf8(body);
    return decoder.decode(body);
}

QByteArray utf8Of(const QByteArray &body, const QByteArray &charset)
{
    // Bytes that are already UTF-8 go to the parser as they came, which spares a large page a
    // decode and a second encode.
    if (charset.isEmpty() || charset == "utf-8" || charset == "utf8")
        return body;
    return decodeBody(body, charset).toUtf8();
}

} // namespace

// The client's own page type, so that the header can merely declare it and need not include
// nsi_answer_wire.h.
struct NsiRestClient::Page {
    QList<NsiDictionaryRow> rows;
    qint64 total = 0;
};

NsiRestClientOptions NsiRestClientOptions::fromConfig(const NsiConfig &config)
{
    // pageTimeout is not read from the configuration and keeps its default of 180000 ms.
    NsiRestClientOptions o;
    o.baseUrl = config.resolvedBaseUrl();
    o.caBundleFile = config.caFile.trimmed();
    return o;
}

NsiRestClient::NsiRestClient(const QString &userKey, NsiRestClientOptions options)
    : _userKey(userKey.trimmed()), _options(std::move(options)), _http(std::make_unique<OrvantaHttpClient>())
{
    // Strips repeated slashes too, because safeAddress appends a path that begins with one.
    while (_options.baseUrl.endsWith(QLatin1Char('/')))
        _options.baseUrl.chop(1);
}

// Defined here, where OrvantaHttpClient is a complete type; the unique_ptr could not delete it
// from the header's forward declaration.
NsiRestClient::~NsiRestClient() = default;

// The endpoint without its query, which makes it the form fit for messages. requestPage adds the
// key and the other parameters to it.
QString NsiRestClient::safeAddress() const
{
    return _options.baseUrl + QStringLiteral("/port/rest/data");
}

QList<NsiDictionaryRow> NsiRestClient::fetchDictionary(const QString &identifier, const PageCallback &onPage,
                                                       int pageSize)
{
    QList<NsiDictionaryRow> all;
    // The collector runs before onPage for each page, so a progress callback sees a page whose
    // rows have already been taken over.
    forEachPage(
        identifier, pageSize,
        [&all](QList<NsiDictionaryRow> &&rows) {
            all.reserve(all.size() + rows.size());
            for (NsiDictionaryRow &row : rows)
                all.append(std::move(row));
        },
        onPage);
    return all;
}

void NsiRestClient::forEachPage(const QString &identifier, int pageSize, const RowsCallback &onRows,
                                const PageCallback &onPage)
{
    // This and the next two checks come before the first request, so a bad setting fails before
    // the key is sent anywhere.
    if (_userKey.isEmpty())
        throw NsiRestException(kMissingKey);
    if (pageSize <= 0)
        throw AppError::invalidArgument(QStringLiteral("pageSize"), QStringLiteral("должен быть положительным"),
                                        QString::number(pageSize));
    if (!_options.baseUrl.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        throw AppError::state(
            QStringLiteral("Адрес НСИ должен начинаться с https:// (ключ доступа передаётся в запросе): %1")
                .arg(_options.baseUrl));

    // Every row of the download shares one copy of each column name.
    QHash<std::string, QString> columns;
    int page = 1;
    // Starts at 1 only to let the first page through; each answer then replaces it. With 2500 rows
    // and pages of 1000 the loop test compares 0, 1000 and 2000 with 2500 and stops at 3000, after
    // three pages.
    qint64 total = 1;
    while (qint64(page - 1) * pageSize < total) {
        Page answer = requestPage(identifier, page, pageSize, columns);
        total = answer.total;
        // Rounds up: (2500 + 999) / 1000 is 3. A total of zero is reported as one page, since one
        // was requested.
        const qint64 pageCount = total <= 0 ? 1 : (total + pageSize - 1) / pageSize;
        // Must be read before the rows are moved away on the next line.
        const bool empty = answer.rows.isEmpty();
        onRows(std::move(answer.rows));
        if (onPage)
            onPage(page, int(pageCount));
        // An empty page ends the download even when the total promises more; otherwise the loop
        // would keep asking for pages that bring nothing. Both callbacks have run for it by then.
        if (empty)
            break;
        ++page;
    }
}

// Fetches and parses one page. Timeouts, transport errors, statuses other than 200 and refusals
// inside the JSON all leave as exceptions, so a returned page is a real answer.
NsiRestClient::Page NsiRestClient::requestPage(const QString &identifier, int page, int pageSize,
                                               QHash<std::string, QString> &columns)
{
    HttpRequest request;
    request.method = "GET";
    // Key and identifier are percent-encoded so that a character such as & cannot split the query.
    // The encoded text is plain ASCII, so reading it as Latin-1 loses nothing.
    request.url = safeAddress() + QStringLiteral("?userKey=") + QString::fromLatin1(QUrl::toPercentEncoding(_userKey))
                  + QStringLiteral("&identifier=") + QString::fromLatin1(QUrl::toPercentEncoding(identifier))
                  + QStringLiteral("&page=") + QString::number(page) + QStringLiteral("&size=")
                  + QString::number(pageSize);
    request.connectTimeout = _options.pageTimeout;
    request.receiveTimeout = _options.pageTimeout;
    request.totalTimeout = _options.pageTimeout;
    request.caBundleFile = _options.caBundleFile;
    // Lets a non-200 answer come back with its body, which the status check below quotes in its
    // error.
    request.acceptAnyStatus = true;

    HttpResponse response;
    try {
        response = _http->send(request);
    } catch (const HttpClientError &e) {
        using Type = HttpClientError::Type;
        // Timeouts get a text of their own and the kind Unavailable, so callers can tell a silent
        // service from other transport failures. The limit is shown in seconds: 180000 ms reads as
        // 180.
        if (e.type() == Type::ConnectTimeout || e.type() == Type::ReceiveTimeout || e.type() == Type::SendTimeout)
            throw AppError(QStringLiteral("НСИ не ответил за %1 с (%2, справочник %3, страница %4)")
                               .arg(_options.pageTimeout.count() / 1000.0)
                               .arg(safeAddress(), identifier)
                               .arg(page),
                           AppError::Kind::Unavailable);
        // The client's texts name the whole address, key included.
        QString message = e.message();
        // The whole address is replaced first, while it still matches; masking the key earlier
        // would break that match. The encoded and raw forms of the key are then masked wherever
        // else they occur.
        message.replace(request.url, safeAddress());
        // Replacing an empty string would insert the mask between all characters of the message.
        if (!_userKey.isEmpty()) {
            message.replace(QString::fromLatin1(QUrl::toPercentEncoding(_userKey)), QStringLiteral("***"));
            message.replace(_userKey, QStringLiteral("***"));
        }
        throw AppError(message, e.kind());
    }

    const QByteArray charset = charsetOf(response.headerValues("Content-Type"));
    if (response.statusCode != 200) {
        QString text = decodeBody(response.body, charset);
        // Keeps at most 400 characters of the body, since an error page may be long.
        if (text.size() > kErrorBodyLimit)
            text = text.left(kErrorBodyLimit) + QStringLiteral("…");
        throw NsiRestException(QStringLiteral("HTTP %1: %2").arg(response.statusCode).arg(text));
    }

    nsi_answer_wire::Page answer = nsi_answer_wire::readPage(utf8Of(response.body, charset), columns);
    Page out;
    out.rows = std::move(answer.rows);
    out.total = answer.total;
    return out;
}
