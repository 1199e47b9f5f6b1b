#pragma once

#include "support/json_value.h"
#include "support/test_certificate_authority.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}


// The reference-data service's "/port/rest/data" over HTTPS on 127.0.0.1:
// paged answers of generated dictionaries, with hooks for refused and slow
// pages. Rows are generated per page, so large dictionaries cost the
// service no memory.
class FakeNsiService {
public:
    // One row of a dictionary: its cells in order (column, value).
    using Row = std::vector<std::pair<std::string, JsonValue>>;
    struct Dictionary {
        qint64 total = 0;
        // Row number from 0.
        std::function<Row(qint64 index)> rowAt;
        // Reported as "total" instead of the real total.
        std::optional<JsonValue> reportedTotal;
        bool omitTotal = false;
    };
    // A fixed answer for one page instead of the generated one.
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };
    struct Request {
        std::string identifier;
        int page = 0;
        int size = 0;
        std::string userKey;
    };
    // Consulted before every page; an answer replaces the generated page.
    using Override = std::function<std::optional<Answer>(const Request &)>;

    static constexpr const char *kUserKey = "test-key-0123";

    FakeNsiService();
    ~FakeNsiService();
    FakeNsiService(const FakeNsiService &) = delete;
    FakeNsiService &operator=(const FakeNsiService &) = delete;

    QString baseUrl() const;
    QString caFile() const { return TestCertificateAuthority::shared().caFile(); }
    int port() const { return _port; }

    void setDictionary(const std::string &identifier, Dictionary dictionary);
    // Convenience: a fixed list of rows.
    void setRows(const std::string &identifier, std::vector<Row> rows);
    void setOverride(Override override);
    // Holds the answers of this page until release() (or the service stops).
    void holdPage(const std::string &identifier, int page);
    void release();

    std::vector<Request> requests() const;

    // Rows of the three dictionaries of the register import.
    static Row subjectRow(const std::string &id, const std::string &name, const std::string &okato,
                          const std::string &fns);
    static Row okatoRow(const std::string &id, const std::string &code, const std::string &name,
                        const std::string &type = "1");
    static Row frmoRow(const std::string &id, const std::string &oid, const std::string &nameShort,
                       const std::string &regionId, const std::string &territoryCode,
                       const std::string &organizationType = "1", const JsonValue &deleteDate = nullptr,
                       const std::string &nameFull = {});

private:
    std::unique_ptr<httplib::SSLServer> _server;
    std::thread _thread;
    int _port = 0;

    mutable std::mutex _mutex;
    std::condition_variable _released;
    bool _stopping = false;
    std::optional<std::pair<std::string, int>> _held;
    std::map<std::string, Dictionary> _dictionaries;
    Override _override;
    std::vector<Request> _requests;
};
