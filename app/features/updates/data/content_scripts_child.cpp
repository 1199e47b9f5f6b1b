#include "features/updates/data/content_scripts_child.h"

#include "core/database/sqlite_connection.h"
#include "core/database/sqlite_local_database.h"
#include "core/utils/fd_write.h"
#include "features/updates/data/updates_wire.h"

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <new>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define ORVANTA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANTA_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// The two pipes to the server, and what the child has read of its own
// input beyond the job's line.
struct Channel {
    int input;
    int output;
    QByteArray pending;
    // Commits wait for the server's go-ahead once the scripts' transaction
    // has begun; the runner's own record table is made before it.
    bool gated = false;
};

void report(Channel &channel, const ContentScriptsReport &what)
{
    // A server that is gone no longer listens; the process dies with it.
    writeFully(channel.output, updates_wire::contentScriptsReportLine(what) + '\n');
}

// The job's line; none when the input ends before its line break.
std::optional<QByteArray> readLine(Channel &channel)
{
    char buffer[64 * 1024];
    for (;;) {
        if (const qsizetype end = channel.pending.indexOf('\n'); end >= 0) {
            QByteArray line = channel.pending.left(end);
            channel.pending.remove(0, end + 1);
            return line;
        }
        const ssize_t n = ::read(channel.input, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        channel.pending.append(buffer, qsizetype(n));
    }
}

// The server says go (1) or ends; an ended server turns the commit into a
// rollback.
int beforeCommit(void *data)
{
    auto &channel = *static_cast<Channel *>(data);
    if (!channel.gated)
        return 0;
    report(channel, ContentScriptsReport{ContentScriptsReport::Kind::commit, {}, {}, {}});
    char answer = 0;
    if (!channel.pending.isEmpty()) {
        answer = channel.pending.front();
        channel.pending.remove(0, 1);
    } else {
        ssize_t n;
        do
            n = ::read(channel.input, &answer, 1);
        while (n < 0 && errno == EINTR);
        if (n != 1)
            return 1;
    }
    return answer == '1' ? 0 : 1;
}

void boundMemory()
{
    sqlite3_hard_heap_limit64(ContentScriptsChild::kEngineHeapLimit);
#ifndef ORVANTA_ADDRESS_SANITIZER
    // AddressSanitizer reserves terabytes of address space for its shadow:
    // there the engine's heap limit alone bounds the scripts.
    const rlimit limit{rlim_t(ContentScriptsChild::kAddressSpaceLimit), rlim_t(ContentScriptsChild::kAddressSpaceLimit)};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
}

// The engine's own words for a full heap: "(код 7)", SQLITE_NOMEM.
bool isOutOfMemory(const AppError &e)
{
    const std::optional<int> rc = SqliteConnection::resultCodeOf(e);
    return rc && (*rc & 0xff) == SQLITE_NOMEM;
}

QStringList runJob(Channel &channel, ContentScriptsJob job, QString &current)
{
    // The server's own settings of a connection to the year: it waits for
    // a login's write as the server's connections wait for each other.
    SqliteOpenOptions options;
    options.onConfigure = [](LocalDatabase &db) {
        db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        db.execute(QStringLiteral("PRAGMA busy_timeout = 8000"));
    };
    const std::shared_ptr<SqliteLocalDatabase> db = SqliteLocalDatabase::open(job.databasePath, options);
    sqlite3 *handle = db->connection()->handle();
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, ContentScriptsChild::kValueLengthLimit);
    sqlite3_commit_hook(handle, beforeCommit, &channel);
    try {
        std::optional<std::chrono::milliseconds> timeLimit;
        if (job.timeLimit.count() > 0)
            timeLimit = job.timeLimit;
        const QStringList applied = ContentSqlMigrationRunner().applyScripts(
            *db, std::move(job.scripts), job.reach, timeLimit, [&](const QString &name) {
                current = name;
                channel.gated = true;
                report(channel, ContentScriptsReport{ContentScriptsReport::Kind::script, name, {}, {}});
            });
        sqlite3_commit_hook(handle, nullptr, nullptr);
        db->close();
        return applied;
    } catch (...) {
        sqlite3_commit_hook(handle, nullptr, nullptr);
        db->close();
        throw;
    }
}

} // namespace

AppError ContentScriptsChild::memoryRefusal(const QString &name)
{
    return AppError(QStringLiteral("Скрипт «%1» отклонён: скриптам содержимого одного запроса доступно не больше %2 МБ "
                                   "памяти, запрос не применён")
                        .arg(name)
                        .arg(kEngineHeapLimit / (1024 * 1024)),
                    AppError::Kind::InvalidArgument);
}

int ContentScriptsChild::run(int input, int output)
{
    // Dies with the server; a server that ended before this line ran is
    // seen below, when the job's sender is not the parent any more.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::signal(SIGPIPE, SIG_IGN);
    boundMemory();
    Channel channel{input, output, {}, false};
    QString current;
    ContentScriptsReport answer;
    try {
        ContentScriptsJob job;
        {
            const std::optional<QByteArray> line = readLine(channel);
            if (!line)
                return 1;
            job = updates_wire::contentScriptsJobFromLine(*line);
        }
        if (job.parentProcess != qint64(::getppid()))
            return 1;
        // Until the first script starts, a failure is the request's first one's.
        for (const auto &script : job.scripts)
            if (current.isEmpty() || script.first < current)
                current = script.first;
        answer.applied = runJob(channel, std::move(job), current);
        answer.kind = ContentScriptsReport::Kind::applied;
    } catch (const AppError &e) {
        if (isOutOfMemory(e)) {
            AppError refusal = memoryRefusal(current);
            refusal.setDetail(QStringLiteral("script ") + current + QStringLiteral(": ") + e.fullText()
                              + (e.detail().isEmpty() ? QString() : QStringLiteral("; ") + e.detail()));
            answer.failure = refusal;
        } else {
            answer.failure = e;
        }
    } catch (const std::bad_alloc &) {
        answer.failure = memoryRefusal(current);
    } catch (const std::exception &e) {
        answer.failure = AppError::state(QString::fromUtf8(e.what()));
    }
    report(channel, answer);
    return 0;
}
