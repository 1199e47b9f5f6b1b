/*
 * Checks the first steps of a server start on a fresh temporary root: the storage and secret that
 * get filled in, what reaches the settings file and the log, and how a failed start ends. Each
 * test takes its settings from startSettings, which also points the process-wide AppLogger at that
 * test's root. logText later reads the messages back from the same root, so the logger has to be
 * set up before the code under test runs.
 */
#include "server_root/server_bootstrap.h"

#include "core/database/sqlite_platform.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString logText(const QString &root)
{
    // Messages logged so far must be in the file before it is read. A file that can't be opened
    // gives an empty string, which fails the checks that expect a message.
    AppLogger::instance().flush();
    QFile f(root + QStringLiteral("/orvanta.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

AppRuntimeConfig startSettings(const QString &root)
{
    AppRuntimeConfig c = AppRuntimeConfig::defaults();
    c.year = 2025;
    AppLogger::instance().init(c.logs, root);
    return c;
}

} // namespace

TEST(ServerBootstrapTest, FirstStartCreatesStorageAndSecret)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    AppRuntimeConfig c = startSettings(root);
    // Blank but not empty: the test passes only if whitespace counts as a missing secret.
    c.server.jwtSecret = QStringLiteral("   ");

    const AppRuntimeConfig result = ensureServerStorageAndSecret(root, c);
    const QString storage = normalizeDatabaseStorageRoot(defaultDatabaseStoragePath(root), root);
    ASSERT_EQ(result.databases.size(), 1);
    EXPECT_EQ(result.databases.first().title, QStringLiteral("Основная база"));
    EXPECT_EQ(result.databases.first().path, storage);
    EXPECT_EQ(result.activeDatabasePath, storage);
    EXPECT_TRUE(QFileInfo(storage).isDir());
    // 86 is the length of 64 bytes in unpadded URL-safe base64: 512 bits / 6 = 85.3, rounded up.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{86}$")).match(result.server.jwtSecret).hasMatch());

    // Reading the settings again from the root proves that the secret was stored, not just
    // returned.
    const AppRuntimeConfig saved = loadOrCreateAppRuntimeConfig(root);
    EXPECT_EQ(saved.server.jwtSecret, result.server.jwtSecret);
    EXPECT_EQ(saved.databases, result.databases);

    const QString log = logText(root);
    EXPECT_TRUE(log.contains(QStringLiteral("Создано хранилище БД по умолчанию: ") + storage));
    EXPECT_EQ(log.count(QStringLiteral("server.jwtSecret отсутствовал")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("короче 16 символов")));
}

TEST(ServerBootstrapTest, ShortSecretIsKeptWithAWarning)
{
    QTemporaryDir dir;
    AppRuntimeConfig c = startSettings(dir.path());
    // Ten characters, under the limit of 16, so the value comes back unchanged and only the log
    // shows a warning.
    c.server.jwtSecret = QStringLiteral("0123456789");
    EXPECT_EQ(ensureServerStorageAndSecret(dir.path(), c).server.jwtSecret, QStringLiteral("0123456789"));
    EXPECT_TRUE(logText(dir.path()).contains(QStringLiteral("server.jwtSecret короче 16 символов")));
}

TEST(ServerBootstrapTest, StartFailureEndsWithNonZeroCode)
{
    QTemporaryDir dir;
    AppRuntimeConfig c = startSettings(dir.path());
    c.server.bindHost = QStringLiteral("127.0.0.1");

    ServerStartOptions options;
    // Port 0 lets the system pick a free port; first->port() then tells which one it was.
    options.port = 0;
    auto first = prepareServer(dir.path(), c, options);
    // The address is taken: the second start cannot bind and must not hang.
    AppRuntimeConfig taken = loadOrCreateAppRuntimeConfig(dir.path());
    taken.server.port = first->port();
    EXPECT_NE(runServerApp(dir.path(), taken), 0);
    EXPECT_TRUE(logText(dir.path()).contains(QStringLiteral("Не удалось запустить сервер")));
}
