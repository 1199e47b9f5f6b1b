/*
 * Creates a throwaway certificate authority with the openssl program and runs an HTTPS dictionary
 * service with a certificate it signed. Tests register dictionaries, an override or a held page;
 * request threads copy that state under one mutex and build their answers outside it. A request is
 * recorded first, may then be parked, and is answered by the override or by the normal paging
 * code. The row helpers at the end build sample rows for the dictionaries.
 */
#include "fake_nsi_service.h"

#include <httplib.h>

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <stdexcept>

namespace {

// Runs openssl, which must be on the PATH, inside the given directory, so the bare file names in
// the arguments land there. A program that cannot start, takes over 60 seconds, crashes or returns
// non-zero ends in an exception carrying its error output.
void runOpenssl(const QString &directory, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + arguments.join(QLatin1Char(' ')).toStdString() + "\n"
                                 + process.readAllStandardError().toStdString());
}

} // namespace

TestCertificateAuthority::TestCertificateAuthority()
{
    const QString dir = _dir.path();
    // Shared by both key requests. -nodes leaves the private keys unencrypted, so the server can
    // load its key without a passphrase.
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    runOpenssl(dir,
               QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                   + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                 QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                 QStringLiteral("-subj"), QStringLiteral("/CN=Orvanta test authority"),
                                 QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                 QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    runOpenssl(dir, QStringList{QStringLiteral("req")} + ec
                        + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                      QStringLiteral("server.csr"), QStringLiteral("-subj"),
                                      QStringLiteral("/CN=127.0.0.1")});
    // The extensions go in through a file at signing time, since x509 -req does not take them from
    // the request by default. Clients that connect by IP address look for it in subjectAltName, so
    // the common name alone would not do.
    QFile ext(_dir.filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write server.ext");
    ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
              "keyUsage=critical,digitalSignature,keyEncipherment\n");
    // Closing flushes the buffered text to disk before openssl, a separate process, reads it.
    ext.close();
    runOpenssl(dir, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                     QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                     QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                     QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                     QStringLiteral("-extfile"), QStringLiteral("server.ext")});
}

const TestCertificateAuthority &TestCertificateAuthority::shared()
{
    // Made on first use and kept for the whole process, so openssl runs once however many servers
    // the tests start. C++ makes this initialisation thread-safe.
    static const TestCertificateAuthority authority;
    return authority;
}

FakeNsiService::FakeNsiService()
{
    const TestCertificateAuthority &ca = TestCertificateAuthority::shared();
    _server = std::make_unique<httplib::SSLServer>(ca.serverCertificateFile().toLocal8Bit().constData(),
                                                   ca.serverKeyFile().toLocal8Bit().constData());
    if (!_server->is_valid())
        throw std::runtime_error("the test HTTPS server did not accept its certificate");
    _server->Get("/port/rest/data", [this](const httplib::Request &req, httplib::Response &res) {
        Request r;
        r.identifier = req.get_param_value("identifier");
        r.page = std::atoi(req.get_param_value("page").c_str());
        r.size = std::atoi(req.get_param_value("size").c_str());
        r.userKey = req.get_param_value("userKey");
        Override override;
        std::optional<Dictionary> dictionary;
        {
            std::unique_lock lock(_mutex);
            // Recorded before any wait, so a test can see through requests() that a held page has
            // been asked for.
            _requests.push_back(r);
            // Parks the matching page; other requests pass. The wait gives up the mutex, so
            // release() and the other request threads can still take it.
            if (_held && _held->first == r.identifier && _held->second == r.page)
                _released.wait(lock, [this] { return _stopping || !_held; });
            // Read after the wait, so an override or dictionary set while the page was held
            // applies to it.
            override = _override;
            if (auto it = _dictionaries.find(r.identifier); it != _dictionaries.end())
                dictionary = it->second;
        }
        // The override runs without the mutex and before the key check, so it may answer any
        // request. An empty result falls through to the normal answer.
        if (override) {
            if (auto answer = override(r)) {
                res.status = answer->status;
                res.set_content(answer->body, answer->contentType.c_str());
                return;
            }
        }
        JsonValue body = JsonValue::object();
        // Errors are told in the JSON body; no HTTP error status is set.
        if (r.userKey != kUserKey) {
            body.set("result", "ERROR");
            body.set("resultText", "Неверный ключ пользователя");
            body.set("resultCode", "03");
            res.set_content(body.dump(), "application/json");
            return;
        }
        if (!dictionary) {
            body.set("result", "ERROR");
            body.set("resultText", "Справочник не найден");
            res.set_content(body.dump(), "application/json");
            return;
        }
        body.set("result", "OK");
        // reportedTotal lets a test announce a wrong number, and it wins over omitTotal. The rows
        // sent below still follow the real total.
        if (dictionary->reportedTotal)
            body.set("total", *dictionary->reportedTotal);
        else if (!dictionary->omitTotal)
            body.set("total", dictionary->total);
        // The list is written row by row into the text: the page as one value
        // would hold every row twice while the body is put together, and the
        // benchmarks measure the memory of the client beside this service.
        body.set("list", JsonValue::array());
        std::string text = body.dump();
        // This needs "list" to be the last member and the dump to have no spaces: the text ends in
        // []} and those three characters are cut, then written again around the rows.
        text.resize(text.size() - 3); // the empty list and the closing brace
        text += '[';
        // Pages count from 1. With size 200 and a total of 350, page 2 starts at 200 and sends
        // rows 200 to 349; page 3 starts at 400 and sends an empty list. Page 0 gives a negative
        // start, which the i >= 0 test turns into an empty list. The widening to qint64 keeps the
        // product from overflowing int.
        const qint64 first = qint64(r.page - 1) * r.size;
        for (qint64 i = first; i < std::min(first + r.size, dictionary->total) && i >= 0; ++i) {
            JsonValue cells = JsonValue::array();
            for (auto &[column, value] : dictionary->rowAt(i))
                cells.push_back(JsonValue::object({{"column", column}, {"value", value}}));
            if (i > first)
                text += ',';
            text += cells.dump();
        }
        text += "]}";
        res.set_content(text, "application/json");
    });
    // The port is bound before the thread starts, so baseUrl() is known once the constructor ends.
    _port = _server->bind_to_any_port("127.0.0.1");
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // Waits at most five seconds for the server to start, looking every 2 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!_server->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

FakeNsiService::~FakeNsiService()
{
    {
        // The flag changes under the mutex so that a handler about to wait cannot miss it. Waking
        // parked handlers has to come before the join, since the server thread would otherwise
        // wait for them.
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _released.notify_all();
    _server->stop();
    if (_thread.joinable())
        _thread.join();
}

QString FakeNsiService::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(_port);
}

void FakeNsiService::setDictionary(const std::string &identifier, Dictionary dictionary)
{
    std::lock_guard lock(_mutex);
    _dictionaries[identifier] = std::move(dictionary);
}

void FakeNsiService::setRows(const std::string &identifier, std::vector<Row> rows)
{
    // Each request copies its Dictionary; the shared pointer keeps that from copying all rows. The
    // index is not checked in rowAt, which relies on the handler asking for 0 up to total - 1.
    auto shared = std::make_shared<std::vector<Row>>(std::move(rows));
    Dictionary d;
    d.total = qint64(shared->size());
    d.rowAt = [shared](qint64 i) { return (*shared)[size_t(i)]; };
    setDictionary(identifier, std::move(d));
}

void FakeNsiService::setOverride(Override override)
{
    std::lock_guard lock(_mutex);
    _override = std::move(override);
}

// One page is held at a time, and a new hold replaces the old one. A request already parked stays
// parked until release(), because its wait ends when no hold is left.
void FakeNsiService::holdPage(const std::string &identifier, int page)
{
    std::lock_guard lock(_mutex);
    _held = std::make_pair(identifier, page);
}

void FakeNsiService::release()
{
    {
        std::lock_guard lock(_mutex);
        _held.reset();
    }
    // Wakes all waiters, as several requests for the held page may be parked.
    _released.notify_all();
}

std::vector<FakeNsiService::Request> FakeNsiService::requests() const
{
    std::lock_guard lock(_mutex);
    return _requests;
}

FakeNsiService::Row FakeNsiService::subjectRow(const std::string &id, const std::string &name, const std::string &okato,
                                               const std::string &fns)
{
    // The five-digit code is the region code with three zeros added: "45" gives "45000".
    return {{"ID", id}, {"SUBJECT", name}, {"CODE_OKATO", okato}, {"OKATO_5", okato + "000"}, {"CODE_FNS", fns}};
}

FakeNsiService::Row FakeNsiService::okatoRow(const std::string &id, const std::string &code, const std::string &name,
                                             const std::string &type)
{
    return {{"ID", id}, {"S_CODE", code}, {"S_NAME", name}, {"N_TYPE", type}};
}

// An empty nameFull repeats the short name. deleteDate is a JsonValue, unlike the text cells, so a
// caller can pass something other than a string.
FakeNsiService::Row FakeNsiService::frmoRow(const std::string &id, const std::string &oid, const std::string &nameShort,
                                            const std::string &regionId, const std::string &territoryCode,
                                            const std::string &organizationType, const JsonValue &deleteDate,
                                            const std::string &nameFull)
{
    return {{"id", id},
            {"oid", oid},
            {"nameShort", nameShort},
            {"nameFull", nameFull.empty() ? nameShort : nameFull},
            {"regionId", regionId},
            {"territoryCode", territoryCode},
            {"organizationType", organizationType},
            {"deleteDate", deleteDate}};
}
