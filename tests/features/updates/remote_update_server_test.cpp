#include "core/utils/app_error.h"
#include "features/updates/data/package_hash.h"
#include "features/updates/data/remote_update_server.h"
#include "support/fake_update_server.h"
#include "support/test_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <mutex>
#include <thread>

namespace {

// Lower-case hex, the form sha256HexOfFile also gives.
std::string sha256(const std::string &bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

class RemoteUpdateServerTest : public ::testing::Test {
protected:
    // A new object on each call, over the same HTTP client and fake server, so no test depends on
    // state kept between calls.
    RemoteUpdateServer server() { return RemoteUpdateServer(client, UpdateConstants(fake.root()), fake_ca()); }
    static QString fake_ca() { return FakeUpdateServer::caFile(); }

    FakeUpdateServer fake;
    OrvantaHttpClient client;
    QTemporaryDir dir;
};

} // namespace

TEST_F(RemoteUpdateServerTest, ReadsBothManifestsWithTheUpdateKey)
{
    // Only its hash is used here; the manifests are read without downloading the package.
    const std::string package(3000, 'p');
    fake.set("/update/bin/manifest.json",
             R"({"version": "1.5.0", "packageUrl": "orvanta-1.5.0.zip", "sha256": ")" + sha256(package) + R"("})");
    fake.set("/update/2025/manifest.json", R"({"version": "7", "zip": "pack.zip", "sha256": ")" + sha256(package)
                                               + R"(", "forms": {"Ф1": "3"}})");
    const BinManifest bin = server().fetchBinManifest(QStringLiteral(" key-1 "));
    EXPECT_EQ(bin.version, QStringLiteral("1.5.0"));
    EXPECT_EQ(bin.packageUri, fake.root() + "bin/orvanta-1.5.0.zip");
    const YearManifest year = server().fetchYearManifest(2025, QString());
    EXPECT_EQ(year.version, QStringLiteral("7"));
    EXPECT_EQ(year.packageUri, fake.root() + "2025/pack.zip");
    EXPECT_EQ(fake.keys(), (std::vector<std::string>{"key-1", "<none>"}));

    try {
        // No answer was set for 2026, so the fake replies 404, which must stay readable as a
        // status code and not only as text.
        server().fetchYearManifest(2026, QString());
        FAIL();
    } catch (const UpdateManifestHttpException &e) {
        EXPECT_EQ(e.statusCode(), 404);
        EXPECT_EQ(e.text(), QStringLiteral("manifest 2026: HTTP 404"));
    }
    // Valid JSON, but an array where an object is required.
    fake.set("/update/bin/manifest.json", "[1]");
    try {
        server().fetchBinManifest(QString());
        FAIL();
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("manifest bin: ожидался JSON-объект"));
    }
}

TEST_F(RemoteUpdateServerTest, APackageIsKeptOnlyWhenWholeAndItsHashAgrees)
{
    std::string package;
    // A repeating alphabet of 200000 bytes, so lost or reordered pieces would change the content.
    for (int i = 0; i < 200000; ++i)
        package += char('a' + i % 26);
    fake.set("/update/bin/p.zip", package);
    const QString target = dir.filePath("download/program_1.5.0.zip");
    // The expected hash is given in capitals with trailing spaces and must still match. The
    // download folder does not exist yet and is created on the way.
    server().downloadVerified(fake.root() + "bin/p.zip", target, QString::fromStdString(sha256(package)).toUpper() + "  ",
                              "k");
    EXPECT_EQ(readText(target).toStdString(), package);
    EXPECT_EQ(package_hash::sha256HexOfFile(target).toStdString(), sha256(package));

    const QString wrong = dir.filePath("download/wrong.zip");
    try {
        // The download itself succeeds here; only the comparison of hashes fails.
        server().downloadVerified(fake.root() + "bin/p.zip", wrong, QString(64, QLatin1Char('0')), "k");
        FAIL();
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("SHA-256 не совпадает: ожидалось 0000")));
    }
    fake.set("/update/bin/broken.zip", "nope", 500);
    try {
        // The hash fits the error body, so the HTTP status alone has to cause the refusal.
        server().downloadVerified(fake.root() + "bin/broken.zip", wrong, QString::fromStdString(sha256("nope")), "k");
        FAIL();
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Загрузка: HTTP 500 для ") + fake.root() + "bin/broken.zip");
    }
    // Neither failure leaves a file, partial or whole.
    EXPECT_EQ(QDir(dir.filePath("download")).entryList(QDir::Files), QStringList{"program_1.5.0.zip"});

    // Plain HTTP is refused before any request: the key would travel in clear.
    const auto before = fake.keys().size();
    EXPECT_THROW(server().downloadVerified("http://127.0.0.1:1/update/bin/p.zip", wrong, "x", "k"), AppError);
    EXPECT_EQ(fake.keys().size(), before);
}

TEST_F(RemoteUpdateServerTest, AnUntrustedCertificateIsRefused)
{
    fake.set("/update/bin/manifest.json", R"({"version": "1"})");
    // Built without the certificate authority file, unlike server().
    RemoteUpdateServer untrusting(client, UpdateConstants(fake.root()));
    EXPECT_ANY_THROW(untrusting.fetchBinManifest(QString()));
    // The TLS handshake fails before a request is sent, so the update key is not given away.
    EXPECT_TRUE(fake.keys().empty());
}
