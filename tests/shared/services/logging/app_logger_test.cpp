/*
 * Checks the file logger: line format, rotation by size, configuration, file handling, and writing
 * from many threads with and without the background writer. All tests share one AppLogger
 * instance, so each that writes calls init with its own temporary directory first, and a test that
 * starts the writer thread stops it before its assertions. Without the writer a line is in the
 * file when the call returns; with it, the file may be read only after flush or stopWriterThread.
 * The last test needs no file and checks the time stamp alone.
 */
#include "shared/services/logging/app_logger.h"
#include "shared/data/json.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing log shows up as a failed check on
    // its content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, not the
// calling test.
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
    // Only the first stack line is indented and labelled; the following ones are written as they
    // came, without a time stamp.
    EXPECT_EQ(lines[3], QStringLiteral("  Stack: S1"));
    EXPECT_EQ(lines[4], QStringLiteral("S2"));
}

TEST(AppLogger, RotationThreshold)
{
    struct Case { qint64 maxKb; qint64 existing; bool rotates; };
    // The limit is 1024 * 1024 = 1,048,576 bytes, and a file that has reached it rotates before
    // the next line, while one byte less does not. Zero and negative limits do not switch rotation
    // off: ten bytes are already enough.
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
        // The files are planted after init and before the first message, so the logger meets them
        // when it writes. The three bytes of the old generation differ from every size in the
        // table, which makes a replaced file recognisable.
        writeBytes(log, c.existing);
        writeBytes(log + QStringLiteral(".old"), 3);
        AppLogger::instance().info(QStringLiteral("m"), QStringLiteral("t"));
        EXPECT_EQ(QFile(log + QStringLiteral(".old")).size() == c.existing, c.rotates) << c.maxKb << " " << c.existing;
        // After rotation the new file holds just the one short line of 33 bytes; without it the
        // line is appended to the planted megabyte.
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
    // Even an error leaves no trace: the file is not created at all, not merely left empty.
    EXPECT_FALSE(QFile::exists(cfg.filePath));
}

TEST(LogConfig, IllTypedValueFailsTheRead)
{
    // A wrong type is an error and does not fall back to the default, even where a conversion
    // would be possible, as with "10".
    EXPECT_THROW(LogConfig::fromJson(Json::parse(R"({"maxFileSizeKb":"10"})")), std::exception);
    EXPECT_THROW(LogConfig::fromJson(Json::parse(R"({"enabled":"yes"})")), std::exception);
    EXPECT_THROW(LogConfig::fromJson(Json::parse(R"({"maxFileSizeKb":1.5})")), std::exception);
    const auto c = LogConfig::fromJson(Json::parse(R"({"enabled":null,"filePath":"a/b.log"})"));
    // Null is treated like an absent key, so the default of true stays.
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.filePath, QStringLiteral("a/b.log"));
    EXPECT_EQ(json::dumpCompact(LogConfig{}.toJson()),
              QByteArray(R"({"enabled":true,"filePath":"orvanta.log","maxFileSizeKb":1024,"remoteUrl":""})"));
}

TEST(AppLogger, LinesFromManyThreadsStayWhole)
{
    QTemporaryDir dir;
    AppLogger::instance().init(LogConfig{}, dir.path());
    // At about 150 bytes a line the 3,200 lines stay below the default limit of 1 MB. No rotation
    // can take lines away, and the count can be exact.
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
    // Anchored at both ends with exactly 80 x, so a line mixed with or cut by another thread's
    // cannot match.
    const QRegularExpression whole(QStringLiteral("^\\S+ \\S+ \\[DEBUG\\] \\[HttpServer\\] поток \\d+ строка \\d+ x{80}$"));
    for (const QString &line : lines)
        ASSERT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
}

// The server logs a line per request. Rotating every few thousand of them
// must not push the start-up lines and the errors out of both generations.
TEST(AppLogger, RotationKeepsStartupAndErrorLines)
{
    QTemporaryDir dir;
    LogConfig cfg;
    // Each loop below writes roughly 350 KB, so the file rotates over twenty times. The start-up
    // lines must therefore be carried from file to file, not just survive in the old one.
    cfg.maxFileSizeKb = 16;
    AppLogger &log = AppLogger::instance();
    log.init(cfg, dir.path());
    log.info(QStringLiteral("Сервер запущен: http://0.0.0.0:17890"), QStringLiteral("Server"));
    log.warning(QStringLiteral("server.jwtSecret короче 16 символов"), QStringLiteral("Server"));
    for (int i = 0; i < 3000; ++i)
        log.debug(QStringLiteral("2026-01-01T10:00:00.000000  0:00:00.000100 GET     [200] /api/v1/session %1").arg(i),
                  QStringLiteral("HttpServer"));
    log.error(QStringLiteral("Не удалось открыть базу"), QStringLiteral("Server"), QStringLiteral("database is locked"));
    for (int i = 0; i < 3000; ++i)
        log.debug(QStringLiteral("2026-01-01T10:00:01.000000  0:00:00.000100 GET     [200] /api/v1/session %1").arg(i),
                  QStringLiteral("HttpServer"));

    const QString path = dir.filePath(QStringLiteral("orvanta.log"));
    const QByteArray current = readAll(path);
    // The bound lies above the 16 KB limit to leave room for the carried lines.
    EXPECT_LE(current.size(), 20 * 1024);
    for (const char *kept : {"[INFO] [Server] Сервер запущен", "[WARNING] [Server] server.jwtSecret",
                             "[ERROR] [Server] Не удалось открыть базу", "  Error: database is locked"})
        EXPECT_TRUE(current.contains(kept)) << kept;
    // The newest request line is the file's last.
    EXPECT_TRUE(current.endsWith("/api/v1/session 2999\n"));
    // Proves that rotation took place, without which the lines above would be kept trivially.
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".old")));
}

// The file is opened once and kept open between lines, private to its owner.
TEST(AppLogger, FileStaysOpenBetweenLines)
{
    QTemporaryDir dir;
    AppLogger::instance().init(LogConfig{}, dir.path());
    const QString path = dir.filePath(QStringLiteral("orvanta.log"));
    // Counts the process's descriptors that point to the log, using the links Linux keeps in
    // /proc/self/fd. Paths are compared as text, so a directory reached through a symbolic link
    // would not match.
    auto openCount = [&] {
        int n = 0;
        for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
            n += fd.symLinkTarget() == path ? 1 : 0;
        return n;
    };
    AppLogger::instance().info(QStringLiteral("a"), QStringLiteral("t"));
    // Zero would mean the file is closed after each line, and two after the next message that it
    // is opened again without being closed.
    EXPECT_EQ(openCount(), 1);
    AppLogger::instance().info(QStringLiteral("b"), QStringLiteral("t"));
    EXPECT_EQ(openCount(), 1);
    // The keyword struct is needed because a function of the same name hides the type.
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask leaves the permission bits. A plain create under the common umask 022 would give
    // 0644, so the mode has to be set on purpose.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Queued lines from many threads are all written, whole, by the writer.
TEST(AppLogger, WriterThreadWritesEveryLine)
{
    QTemporaryDir dir;
    AppLogger &log = AppLogger::instance();
    LogConfig cfg;
    // The 16,000 lines come to about 1.7 MB, which would rotate at the default of 1 MB and spoil
    // the exact count.
    cfg.maxFileSizeKb = 64 * 1024;
    log.init(cfg, dir.path());
    log.startWriterThread();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &log] {
            for (int i = 0; i < 2000; ++i)
                log.debug(QStringLiteral("t%1 line %2 ").arg(t).arg(i) + QString(50, QLatin1Char('x')),
                          QStringLiteral("HttpServer"));
        });
    for (auto &th : threads)
        th.join();
    // The threads have only queued their lines; flush waits until the writer has put them into the
    // file, so it can be read while the writer still runs.
    log.flush();
    const QList<QByteArray> lines = readAll(dir.filePath(QStringLiteral("orvanta.log"))).split('\n');
    // Stopped before the assertions, since a failing ASSERT returns at once and would leave the
    // writer running for the next test.
    log.stopWriterThread();
    // The text ends with a line feed, so splitting adds one empty piece, which the loop leaves
    // out.
    ASSERT_EQ(lines.size(), 8 * 2000 + 1);
    for (const QByteArray &l : lines.mid(0, lines.size() - 1))
        ASSERT_TRUE(l.endsWith(QByteArray(50, 'x'))) << l.toStdString();
}

// The writer writes its batches as the lines would have been written one by
// one: rotation where the size says, the start-up and error lines carried
// into the new file, the newest request line last; and a stop without a
// flush first still leaves every queued line in the file.
TEST(AppLogger, BatchedWriterRotatesAndStopsAsLineByLine)
{
    QTemporaryDir dir;
    LogConfig cfg;
    cfg.maxFileSizeKb = 16;
    AppLogger &log = AppLogger::instance();
    log.init(cfg, dir.path());
    log.startWriterThread();
    log.info(QStringLiteral("Сервер запущен: http://0.0.0.0:17890"), QStringLiteral("Server"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &log] {
            for (int i = 0; i < 1500; ++i)
                log.debugUtf8(QByteArray("GET     [200] /api/v1/session ") + QByteArray::number(t) + ' ' + QByteArray::number(i),
                              QLatin1String("HttpServer"));
        });
    for (auto &th : threads)
        th.join();
    // Logged after the joins, so it is queued behind all request lines, and the debug line after
    // it must end up last in the file.
    log.error(QStringLiteral("Не удалось открыть базу"), QStringLiteral("Server"), QStringLiteral("database is locked"));
    log.debugUtf8("последняя строка", QLatin1String("HttpServer"));
    // No flush comes first, so stopping has to empty the queue before the thread ends.
    log.stopWriterThread();

    const QString path = dir.filePath(QStringLiteral("orvanta.log"));
    const QByteArray current = readAll(path);
    EXPECT_LE(current.size(), 20 * 1024);
    for (const char *kept : {"[INFO] [Server] Сервер запущен", "[ERROR] [Server] Не удалось открыть базу",
                             "  Error: database is locked"})
        EXPECT_TRUE(current.contains(kept)) << kept;
    EXPECT_TRUE(current.endsWith("[DEBUG] [HttpServer] последняя строка\n"));
    const QByteArray old = readAll(path + QStringLiteral(".old"));
    EXPECT_LE(old.size(), 20 * 1024);
    const QRegularExpression whole(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\[\\w+\\] \\[\\w+\\] "));
    for (const QByteArray &line : old.split('\n'))
        if (!line.isEmpty() && !line.startsWith("  ")) {
            ASSERT_TRUE(whole.match(QString::fromUtf8(line)).hasMatch()) << line.toStdString();
        }
}

// A request line's time stamp: local time with microseconds, the calendar
// worked out again when the second changes.
TEST(AppLogger, LocalTimeWithMicroseconds)
{
    using namespace std::chrono;
    const std::time_t second = 1767225600; // some second of 2026
    struct tm local;
    ::localtime_r(&second, &local);
    char expected[96];
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const auto at = system_clock::from_time_t(second);
    // The fraction is padded to six digits, 42 becoming ".000042", and 999,999 stays within its
    // second instead of being rounded up.
    for (const auto &[offset, text] : {std::pair{microseconds(0), ".000000"}, std::pair{microseconds(42), ".000042"},
                                       std::pair{microseconds(999999), ".999999"}}) {
        QByteArray out;
        AppLogger::appendLocalTime(out, at + offset, 'T', true);
        EXPECT_EQ(out, QByteArray(expected) + text);
    }
    QByteArray next;
    // The calls before have left the calendar of the previous second behind; reusing it here would
    // show the wrong seconds.
    AppLogger::appendLocalTime(next, at + seconds(1), ' ', false);
    struct tm later;
    const std::time_t nextSecond = second + 1;
    ::localtime_r(&nextSecond, &later);
    EXPECT_TRUE(next.endsWith(QByteArray::number(later.tm_sec).rightJustified(2, '0'))) << next.toStdString();
    // Date, separator and time make 10 + 1 + 8 characters, so the length shows that no fraction
    // was added.
    EXPECT_EQ(next.size(), 19);
}
