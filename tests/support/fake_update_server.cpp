/*
 * Runs an HTTPS server on its own thread that answers GET requests from a map of fixed bodies and
 * logs what each one asked for. The test thread fills the map with set() and reads the logs back
 * as copies, while the handler works on the server's threads, so one mutex guards all three
 * containers.
 */
#include "support/fake_update_server.h"

#include "support/test_certificate_authority.h"

#include <httplib.h>

FakeUpdateServer::FakeUpdateServer()
{
    const TestCertificateAuthority &ca = TestCertificateAuthority::shared();
    _server = std::make_unique<httplib::SSLServer>(ca.serverCertificateFile().toLocal8Bit().constData(),
                                                   ca.serverKeyFile().toLocal8Bit().constData());
    _server->Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(_mutex);
        // Logged before the lookup, so a request that ends in 404 is recorded too. A missing
        // header adds a placeholder, which keeps keys() and paths() paired index by index.
        _keys.push_back(req.has_header("X-Orvanta-Update-Key") ? req.get_header_value("X-Orvanta-Update-Key")
                                                               : std::string("<none>"));
        _paths.push_back(req.path);
        const auto it = _bodies.find(req.path);
        if (it == _bodies.end()) {
            res.status = 404;
            return;
        }
        res.status = it->second.first;
        res.set_content(it->second.second, "application/octet-stream");
    });
    _port = _server->bind_to_any_port("127.0.0.1");
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // Bound above, so the listen loop starts at once.
    while (!_server->is_running())
        std::this_thread::yield();
}

FakeUpdateServer::~FakeUpdateServer()
{
    // stop() makes listen_after_bind() return; without it join() would wait forever.
    _server->stop();
    _thread.join();
}

QString FakeUpdateServer::root() const
{
    return QStringLiteral("https://127.0.0.1:%1/update/").arg(_port);
}

QString FakeUpdateServer::caFile()
{
    return TestCertificateAuthority::shared().caFile();
}

void FakeUpdateServer::set(const std::string &path, std::string body, int status)
{
    std::lock_guard lock(_mutex);
    _bodies[path] = {status, std::move(body)};
}

std::vector<std::string> FakeUpdateServer::keys() const
{
    std::lock_guard lock(_mutex);
    return _keys;
}

std::vector<std::string> FakeUpdateServer::paths() const
{
    std::lock_guard lock(_mutex);
    return _paths;
}
