#pragma once

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

// The update server over HTTPS on 127.0.0.1, with a certificate of the
// tests' own authority (TestCertificateAuthority): fixed bodies by path, the
// update keys it saw and the paths asked for. Stopped with the object.
class FakeUpdateServer {
public:
    FakeUpdateServer();
    ~FakeUpdateServer();
    FakeUpdateServer(const FakeUpdateServer &) = delete;
    FakeUpdateServer &operator=(const FakeUpdateServer &) = delete;

    // https://127.0.0.1:<port>/update/
    QString root() const;
    // The authority that signed the server's certificate.
    static QString caFile();
    void set(const std::string &path, std::string body, int status = 200);
    std::vector<std::string> keys() const;
    std::vector<std::string> paths() const;

private:
    std::unique_ptr<httplib::SSLServer> _server;
    std::thread _thread;
    int _port = 0;
    mutable std::mutex _mutex;
    std::map<std::string, std::pair<int, std::string>> _bodies;
    std::vector<std::string> _keys;
    std::vector<std::string> _paths;
};
