/*
 * Checks how the installed pack version is read, over HTTP from a test server and directly from a
 * local year's database, and that a failed read gives no version and a log line, not an exception.
 * The fixture directs the shared logger to a temporary folder, so tests can look for a warning or
 * rule it out. Remote sources get their store builder from the context filled by the repository
 * factory; local ones take a year pair and an executor.
 */
#include "client/orvanta_repository_factory.h"
#include "client/update_server_home_version_source.h"
#include "core/async/serial_executor.h"
#include "features/updates/data/local_year_pack_meta_store.h"
#include "features/updates/data/year_pack_meta_store.h"
#include "server/server_context.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/year_pair_holder.h"
#include "shared/services/logging/app_logger.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"
#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

YearPersistedVersions packVersion(const QString &version)
{
    YearPersistedVersions versions;
    versions.packVersion = version;
    return versions;
}

// The installed pack version the home screen's corner reads, in each mode,
// and what it does when that reading fails: the check goes on without it.
class UpdateServerHomeVersionSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The logger is one object for the whole process, so each test points it at its own fresh
        // folder and does not see lines from another test.
        LogConfig log;
        AppLogger::instance().init(log, _logs.path());
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so logging is switched off while the
        // log folder still exists.
        LogConfig off;
        off.enabled = false;
        AppLogger::instance().init(off, QString());
    }

    QString log() const
    {
        // Flushed first, so that lines logged just before the call are in the file when it is
        // read.
        AppLogger::instance().flush();
        const QString path = AppLogger::instance().logFilePath();
        return path.isEmpty() ? QString() : QString::fromUtf8(readText(path));
    }

    // A remote client's source, built as the remote root builds it: over
    // the stores the repository factory provides for the server.
    std::shared_ptr<UpdateServerHomeVersionSource> remoteSource(std::shared_ptr<OrvantaApiClient> client)
    {
        OrvantaRepositorySources sources;
        sources.mode.remote = true;
        sources.apiClient = std::move(client);
        sources.applicationRoot = _local.path();
        // Has to come before the lookup below, which takes the builder from the same context.
        OrvantaRepositoryFactory::provideBuilders(_context, sources);
        return UpdateServerHomeVersionSource::overServer(QStringLiteral("key"),
                                                         _context.get<RepositoryBuilder<YearPackMetaStore>>());
    }

    // Members are destroyed in reverse order, so the context goes first and both folders outlive
    // it.
    QTemporaryDir _logs;
    QTemporaryDir _local;
    AppContext _context;
};

TEST_F(UpdateServerHomeVersionSourceTest, ServerModeReadsThePackOfTheCallersYearOnTheServer)
{
    HttpTestServer::Options options;
    options.prepareRoot = [](const QString &root) {
        // The year is closed before the callback returns, so the fixture no longer holds its
        // databases when the server works with them.
        FixtureYear year = FixtureYear::createEmpty(QDir(root).filePath(QStringLiteral("database/2025")));
        year.close();
    };
    HttpTestServer server(options);
    server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
    auto client = std::make_shared<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:%1").arg(server.port()),
                                                     _local.path());
    // The source reads through this same client, so the login has to come before the first read.
    client->loginValue(QStringLiteral("plain"), QStringLiteral("pw"));
    const auto source = remoteSource(client);

    EXPECT_EQ(source->installedPackVersion(2025), std::nullopt) << "nothing installed on the server yet";
    // Written straight into the server's database, past the HTTP interface. The same source must
    // then report 2025.4, so its earlier empty answer may not be kept.
    LocalYearPackMetaStore(*server.context().databases().main).write(packVersion(QStringLiteral("2025.4")));
    EXPECT_EQ(source->installedPackVersion(2025), QStringLiteral("2025.4"));
    // So the corner compares the published pack with the server's, and
    // offers no update the server's year already has.
    EXPECT_FALSE(source->isPublishedVersionNewer(QStringLiteral("2025.4"), *source->installedPackVersion(2025)));
    // A failed read also gives nullopt, so only the missing warning shows that the first answer
    // meant no pack installed.
    EXPECT_FALSE(log().contains(QStringLiteral("HomeVersion year-pack-meta")));
}

TEST_F(UpdateServerHomeVersionSourceTest, LocalModeReadsTheOpenYearsMainDatabase)
{
    FixtureYear year = FixtureYear::createEmpty(_local.filePath(QStringLiteral("storage/2025")));
    // The holder is built from the databases the test writes to below, so the source sees the new
    // version without reopening anything.
    auto pair = std::make_shared<YearPairHolder>(year.databases());
    auto executor = std::make_shared<SerialExecutor>();
    const auto source = UpdateServerHomeVersionSource::overLocalYear(_local.path(), QStringLiteral("key"), pair, executor);
    EXPECT_EQ(source->installedPackVersion(2025), std::nullopt);
    LocalYearPackMetaStore(*year.databases().main).write(packVersion(QStringLiteral("3.1")));
    EXPECT_EQ(source->installedPackVersion(2025), QStringLiteral("3.1"));
    EXPECT_FALSE(log().contains(QStringLiteral("HomeVersion read main.db pack")));
    // Drained while the year and its databases are still in scope.
    executor->drain();
}

// A failing read is logged with the mode's warning and reads as no version:
// it never fails the corner's check.
TEST_F(UpdateServerHomeVersionSourceTest, AFailingReadIsLoggedAndReadsAsNone)
{
    FixtureYear year = FixtureYear::createEmpty(_local.filePath(QStringLiteral("storage/2025")));
    // Without the table the read is an error. A table with no pack version would give the same
    // nullopt but no warning, as the local test above shows.
    year.databases().main->execute(QStringLiteral("DROP TABLE _schema_meta"));
    auto executor = std::make_shared<SerialExecutor>();
    // Each row carries its own warning prefix, because the two modes log different texts.
    const struct {
        const char *mode;
        std::shared_ptr<UpdateServerHomeVersionSource> source;
        QString warning;
    } cases[] = {
        {"a main database without its version table",
         UpdateServerHomeVersionSource::overLocalYear(_local.path(), QStringLiteral("key"),
                                                      std::make_shared<YearPairHolder>(year.databases()), executor),
         QStringLiteral("HomeVersion read main.db pack: ")},
        {"a server that is not there",
         remoteSource(std::make_shared<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:9"), _local.path())),
         QStringLiteral("HomeVersion year-pack-meta: ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // Starts with a value that no case expects. If it started empty, a call that threw before
        // assigning would still pass the nullopt check below.
        std::optional<QString> version = QStringLiteral("unset");
        EXPECT_NO_THROW(version = c.source->installedPackVersion(2025));
        EXPECT_EQ(version, std::nullopt);
        // Both cases write to one log, so the distinct prefixes are what tie a warning to its
        // case.
        EXPECT_TRUE(log().contains(c.warning)) << log().toStdString();
    }
    executor->drain();
}

} // namespace
