#pragma once

#include "features/administration/domain/nsi_dictionary_row.h"

#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class OrvantaHttpClient;
struct NsiConfig;

struct NsiRestClientOptions {
    // HTTPS only; without a trailing "/".
    QString baseUrl;
    // Further trusted certificate authorities (PEM); the system's store when empty.
    QString caBundleFile;
    // Each page, answer included, must arrive within this time.
    std::chrono::milliseconds pageTimeout{180000};

    static NsiRestClientOptions fromConfig(const NsiConfig &config);
};

// Downloads whole dictionaries of the federal health reference-data service,
// one page after another, over HTTPS with certificate checks. The access key
// travels in the query, so no address of the service is ever logged or put
// into an error text.
class NsiRestClient {
public:
    // The page number (from 1) and the page count known so far.
    using PageCallback = std::function<void(int page, int pageCount)>;
    using RowsCallback = std::function<void(QList<NsiDictionaryRow> &&rows)>;

    NsiRestClient(const QString &userKey, NsiRestClientOptions options);
    ~NsiRestClient();
    NsiRestClient(const NsiRestClient &) = delete;
    NsiRestClient &operator=(const NsiRestClient &) = delete;

    // Every row of the dictionary in page order.
    QList<NsiDictionaryRow> fetchDictionary(const QString &identifier, const PageCallback &onPage = {},
                                            int pageSize = 1000);
    // The same download handing each page's rows over as it arrives, so a
    // caller that keeps only some rows never holds the whole dictionary.
    void forEachPage(const QString &identifier, int pageSize, const RowsCallback &onRows,
                     const PageCallback &onPage = {});

private:
    struct Page;
    Page requestPage(const QString &identifier, int page, int pageSize, QHash<std::string, QString> &columns);
    QString safeAddress() const;

    QString _userKey;
    NsiRestClientOptions _options;
    std::unique_ptr<OrvantaHttpClient> _http;
};
