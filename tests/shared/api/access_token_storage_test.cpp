#include "shared/api/access_token_storage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace

TEST(AccessTokenStorage, BlankDirectoryGivesMemoryStorage)
{
    for (const QString &dir : {QString(), QStringLiteral("   "), QStringLiteral("\t")}) {
        auto storage = createAccessTokenStorage(dir);
        EXPECT_NE(dynamic_cast<MemoryAccessTokenStorage *>(storage.get()), nullptr);
        const QDateTime expiry = QDateTime::fromString("2026-03-01T08:30:00.000Z", Qt::ISODateWithMs);
        storage->saveAccessToken("t", expiry);
        EXPECT_EQ(storage->readAccessToken(), QStringLiteral("t"));
        EXPECT_EQ(storage->readAccessExpiresAt(), expiry);
        storage->clear();
        EXPECT_FALSE(storage->readAccessToken());
        EXPECT_FALSE(createAccessTokenStorage(dir)->readAccessToken());
    }
}

TEST(AccessTokenStorage, FileIsCompactJsonOfMode0600)
{
    QTemporaryDir root;
    const QString dir = QDir(root.path()).filePath("nested/app");
    auto storage = createAccessTokenStorage("  " + dir + "  ");
    const QDateTime expiry = QDateTime::fromString("2026-03-01T10:30:00.000+02:00", Qt::ISODateWithMs);
    storage->saveAccessToken("abc.def", expiry);

    const QString path = QDir(dir).filePath("orvanta.access_token.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(R"({"token":"abc.def","expiresAt":"2026-03-01T08:30:00.000Z"})"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(storage->readAccessToken(), QStringLiteral("abc.def"));
    EXPECT_EQ(storage->readAccessExpiresAt(), expiry.toUTC());
    storage->clear();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_NO_THROW(storage->clear());
}

TEST(AccessTokenStorage, UnusableFilesReadAsNothing)
{
    const struct {
        const char *content;
        bool hasToken;
        bool hasExpiry;
    } cases[] = {
        {"[1,2]", false, false},
        {"42", false, false},
        {"{broken", false, false},
        {"", false, false},
        {R"({"token":"","expiresAt":"2026-03-01T08:30:00.000Z"})", false, true},
        {R"({"token":5})", false, false},
        {R"({"token":"t"})", true, false},
        {R"({"token":"t","expiresAt":"tomorrow"})", true, false},
        {R"({"token":"t","expiresAt":""})", true, false},
        {R"({"token":"t","expiresAt":"2026-03-01T08:30:00.123456Z"})", true, true},
        {R"({"token":"t","expiresAt":"2026-03-01T11:30:00+03:00"})", true, true},
    };
    QTemporaryDir root;
    FileAccessTokenStorage storage(root.path());
    for (const auto &c : cases) {
        writeFile(storage.filePath(), c.content);
        EXPECT_EQ(storage.readAccessToken().has_value(), c.hasToken) << c.content;
        EXPECT_EQ(storage.readAccessExpiresAt().has_value(), c.hasExpiry) << c.content;
    }
    writeFile(storage.filePath(), R"({"token":"t","expiresAt":"2026-03-01T11:30:00+03:00"})");
    EXPECT_EQ(storage.readAccessExpiresAt()->toString(Qt::ISODateWithMs), "2026-03-01T08:30:00.000Z");
    QFile::remove(storage.filePath());
    EXPECT_FALSE(storage.readAccessToken());
}
