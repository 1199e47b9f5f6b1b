// The process that runs a supervisor's content scripts, started as the
// server starts it: the built program with its internal argument, the job on
// its standard input.
#include "core/database/sqlite_local_database.h"
#include "features/updates/data/content_scripts_child.h"
#include "features/updates/data/updates_wire.h"
#include "support/fixture_year.h"
#include "support/process_probe.h"
#include "support/signal_wait.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace {

const QString kProgram = QStringLiteral(ORVANTA_BINARY_DIR "/bin/orvanta");

class ContentScriptsChildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FixtureYear year = FixtureYear::createEmpty(dir.filePath(QStringLiteral("2025")));
        year.close();
    }

    QString database() const { return dir.filePath(QStringLiteral("2025/main.db")); }

    QByteArray job(qint64 parent, std::vector<ContentSqlMigrationRunner::Script> scripts) const
    {
        ContentScriptsJob job;
        job.parentProcess = parent;
        job.databasePath = database();
        job.timeLimit = std::chrono::minutes(1);
        job.scripts = std::move(scripts);
        return updates_wire::contentScriptsJobLine(job) + '\n';
    }

    // The next report the process writes; none when it ends first.
    std::optional<ContentScriptsReport> nextReport(QProcess &process)
    {
        waitFor([&] {
            received += process.readAllStandardOutput();
            return received.contains('\n') || process.state() == QProcess::NotRunning;
        });
        received += process.readAllStandardOutput();
        const qsizetype end = received.indexOf('\n');
        if (end < 0)
            return std::nullopt;
        const QByteArray line = received.left(end);
        received.remove(0, end + 1);
        return updates_wire::contentScriptsReportFromLine(line);
    }

    // What the year's main database holds of the scripts afterwards.
    QStringList written() const
    {
        const auto db = SqliteLocalDatabase::open(database(), SqliteOpenOptions{});
        QStringList names;
        for (const SqlRow &row : db->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'made' "
                                                             "UNION ALL SELECT name FROM applied_content_migrations")))
            names << row.toString(u"name");
        EXPECT_EQ(db->rawQuery(QStringLiteral("PRAGMA integrity_check")).value(0).value(0).toString(), QStringLiteral("ok"));
        db->close();
        return names;
    }

    QTemporaryDir dir;
    QByteArray received;
};

} // namespace

// The scripts' transaction commits only once the server has let it: a
// server that ends before, or kills the process meanwhile, never finds
// written what it has not answered as applied.
TEST_F(ContentScriptsChildTest, CommitsOnlyWithTheServersGoAhead)
{
    for (const bool goAhead : {false, true}) {
        SCOPED_TRACE(goAhead ? "go-ahead given" : "input closed instead");
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(kProgram, {QString::fromLatin1(ContentScriptsChild::kArgument)});
        ASSERT_TRUE(process.waitForStarted());
        process.write(job(QCoreApplication::applicationPid(), {{QStringLiteral("1.sql"), QStringLiteral("CREATE TABLE made (v);")}}));

        std::optional<ContentScriptsReport> report = nextReport(process);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->kind, ContentScriptsReport::Kind::script);
        EXPECT_EQ(report->name, QStringLiteral("1.sql"));
        report = nextReport(process);
        ASSERT_TRUE(report);
        ASSERT_EQ(report->kind, ContentScriptsReport::Kind::commit);
        if (goAhead)
            process.write("1");
        else
            process.closeWriteChannel();

        report = nextReport(process);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->kind, goAhead ? ContentScriptsReport::Kind::applied : ContentScriptsReport::Kind::failed);
        if (goAhead) {
            EXPECT_EQ(report->applied, QStringList{QStringLiteral("1.sql")});
        }
        ASSERT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(written(), goAhead ? QStringList({QStringLiteral("made"), QStringLiteral("1.sql")}) : QStringList());
        received.clear();
    }
}

// A server that dies takes the process with it, also in the middle of one
// long call, and the year's database keeps nothing of the scripts.
TEST_F(ContentScriptsChildTest, DiesWithTheServer)
{
    // A shell stands in for the server: it starts the process as the server
    // does and is killed while the process runs.
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"),
                  // A command run in the background reads nothing unless
                  // given its input on another descriptor.
                  QStringLiteral("exec 3<&0; \"$0\" %1 <&3 3<&- & wait").arg(QLatin1String(ContentScriptsChild::kArgument)),
                  kProgram});
    ASSERT_TRUE(server.waitForStarted());
    server.write(job(server.processId(),
                     {{QStringLiteral("1_first.sql"), QStringLiteral("CREATE TABLE made (v);")},
                      {QStringLiteral("2_costly.sql"),
                       QStringLiteral("SELECT instr(printf('%.*c', 40000000, 'a'), printf('%.*c', 40000, 'a') || 'b');")}}));
    for (const char *name : {"1_first.sql", "2_costly.sql"}) {
        const std::optional<ContentScriptsReport> report = nextReport(server);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->name, QLatin1String(name));
    }
    const QList<qint64> children = childProcessesOf(server.processId());
    ASSERT_EQ(children.size(), 1);
    const qint64 child = children.front();

    server.kill();
    ASSERT_TRUE(server.waitForFinished());
    const bool died = waitFor([&] { return processEnded(child); });
    if (!died)
        ::kill(pid_t(child), SIGKILL);
    EXPECT_TRUE(died) << "the process outlived the server";
    EXPECT_EQ(written(), QStringList());
}
