#include "shared/services/logging/app_logger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, qint64 n)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(n, 'x'));
}

} // namespace

TEST(AppLogger, LineFormatAndErrorLines)
{
    QTemporaryDir dir;
    AppLogger::instance().init(LogConfig{}, dir.path());
    AppLogger::instance().warning(QStringLiteral("сообщение"), QStringLiteral("LocalStartup"));
    AppLogger::instance().error(QStringLiteral("сбой"), QStringLiteral("main"), QStringLiteral("E"), QStringLiteral("S1\nS2"));
    const QString text = QString::fromUtf8(readAll(dir.filePath(QStringLiteral("orvanta.log"))));
    const auto lines = text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 6); // two messages, the error spans four lines, final LF
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\[WARNING\\] \\[LocalStartup\\] сообщение$"))
                    .match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("[ERROR] [main] сбой")));
    EXPECT_EQ(lines[2], QStringLiteral("  Error: E"));
    EXPECT_EQ(lines[3], QStringLiteral("  Stack: S1"));
    EXPECT_EQ(lines[4], QStringLiteral("S2"));
}

TEST(AppLogger, RotationThreshold)
{
    struct Case { qint64 maxKb; qint64 existing; bool rotates; };
    const Case cases[] = {
        {1024, 1048575, false},
        {1024, 1048576, true},
        {0, 10, true},
        {-5, 10, true},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        LogConfig cfg;
        cfg.maxFileSizeKb = c.maxKb;
        AppLogger::instance().init(cfg, dir.path());
        const QString log = dir.filePath(QStringLiteral("orvanta.log"));
        writeBytes(log, c.existing);
        writeBytes(log + QStringLiteral(".old"), 3);
        AppLogger::instance().info(QStringLiteral("m"), QStringLiteral("t"));
        EXPECT_EQ(QFile(log + QStringLiteral(".old")).size() == c.existing, c.rotates) << c.maxKb << " " << c.existing;
        EXPECT_EQ(QFile(log).size() < 100, c.rotates);
    }
}

TEST(AppLogger, DisabledWritesNothing)
{
    QTemporaryDir dir;
    LogConfig cfg;
    cfg.enabled = false;
    cfg.filePath = dir.filePath(QStringLiteral("x.log"));
    AppLogger::instance().init(cfg, dir.path());
    AppLogger::instance().error(QStringLiteral("m"), QStringLiteral("t"), QStringLiteral("e"));
    EXPECT_FALSE(QFile::exists(cfg.filePath));
}

TEST(LogConfig, IllTypedValueFailsTheRead)
{
    EXPECT_THROW(LogConfig::fromJson(Json::parse(R"({"maxFileSizeKb":"10"})")), std::exception);
    EXPECT_THROW(LogConfig::fromJson(Json::parse(R"({"enabled":"yes"})")), std::exception);
    EXPECT_THROW(LogConfig::fromJson(Json::parse(R"({"maxFileSizeKb":1.5})")), std::exception);
    const auto c = LogConfig::fromJson(Json::parse(R"({"enabled":null,"filePath":"a/b.log"})"));
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.filePath, QStringLiteral("a/b.log"));
    EXPECT_EQ(json::dumpCompact(LogConfig{}.toJson()),
              QByteArray(R"({"enabled":true,"filePath":"orvanta.log","maxFileSizeKb":1024,"remoteUrl":""})"));
}

TEST(AppLogger, LinesFromManyThreadsStayWhole)
{
    QTemporaryDir dir;
    AppLogger::instance().init(LogConfig{}, dir.path());
    const int threads = 8, perThread = 400;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                AppLogger::instance().debug(QStringLiteral("поток %1 строка %2 ").arg(t).arg(i) + QString(80, QLatin1Char('x')),
                                            QStringLiteral("HttpServer"));
        });
    for (auto &w : workers)
        w.join();
    const QStringList lines = QString::fromUtf8(readAll(dir.filePath(QStringLiteral("orvanta.log")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), threads * perThread);
    const QRegularExpression whole(QStringLiteral("^\\S+ \\S+ \\[DEBUG\\] \\[HttpServer\\] поток \\d+ строка \\d+ x{80}$"));
    for (const QString &line : lines)
        ASSERT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
}
