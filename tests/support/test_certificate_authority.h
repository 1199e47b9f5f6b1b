#pragma once

#include <QString>
#include <QTemporaryDir>

// A certificate authority made for the tests at run time (openssl), with
// one server certificate for 127.0.0.1 signed by it. Nothing is committed:
// the files live in a temporary folder for the life of the test program.
class TestCertificateAuthority {
public:
    // The one authority of the test program (made on first use).
    static const TestCertificateAuthority &shared();

    QString caFile() const { return _dir.filePath(QStringLiteral("ca.pem")); }
    QString serverCertificateFile() const { return _dir.filePath(QStringLiteral("server.pem")); }
    QString serverKeyFile() const { return _dir.filePath(QStringLiteral("server.key")); }

private:
    TestCertificateAuthority();
    QTemporaryDir _dir;
};
