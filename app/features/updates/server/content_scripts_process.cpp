/*
 * Runs one job of content scripts in a spawned child and turns the child's line-based reports into
 * a list of names or an exception. run claims the database file, starts Child with pipes on its
 * standard input and output, and hands it to converse, which sends the job and feeds what comes
 * back to takeLines. Outcome carries the result to run: an answer if one came, otherwise the stage
 * reached, which selects the error. The set of claimed files is shared between requests under
 * claimsMutex. The claim is taken first and released last, after the child is reaped.
 */
#include "features/updates/server/content_scripts_process.h"

#include "core/utils/app_error.h"
#include "features/updates/data/updates_wire.h"
#include "shared/services/logging/app_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kTag = QStringLiteral("AppUpdate");
using Clock = std::chrono::steady_clock;
// How long a child that has answered may take to end.
constexpr std::chrono::seconds kExitLimit{10};

std::mutex &claimsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Callers hold claimsMutex for as long as they use the reference, since the set has no locking of
// its own.
QSet<QString> &claims()
{
    static QSet<QString> files;
    return files;
}

// A link and its target must give one key, or two children could run on the same file.
// canonicalFilePath is empty for a file that does not exist, so the cleaned absolute path is used
// then.
QString claimKey(const QString &databasePath)
{
    const QFileInfo info(databasePath);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The year's main database taken by one request's child for as long as the
// child lives.
class YearClaim {
public:
    explicit YearClaim(const QString &databasePath) : _key(claimKey(databasePath))
    {
        std::lock_guard lock(claimsMutex());
        // A throw from here leaves the object unconstructed, so its destructor does not run and
        // the holder's entry stays in the set. The test and the insert share one lock, so of two
        // simultaneous requests only one gets the file.
        if (claims().contains(_key))
            throw AppError::conflict(QStringLiteral("Скрипты содержимого этого года уже выполняются по другому запросу; "
                                                    "повторите запрос, когда он закончится"));
        claims().insert(_key);
    }
    ~YearClaim()
    {
        std::lock_guard lock(claimsMutex());
        claims().remove(_key);
    }
    YearClaim(const YearClaim &) = delete;
    YearClaim &operator=(const YearClaim &) = delete;

private:
    QString _key;
};

// A write to a child that has died raises SIGPIPE, which would end the
// server: it is held back in this thread while the thread talks to the
// child, and dropped before the thread goes on.
class BrokenPipeHeld {
public:
    BrokenPipeHeld()
    {
        sigset_t pipe = pipeSignal();
        ::pthread_sigmask(SIG_BLOCK, &pipe, &_previous);
    }
    ~BrokenPipeHeld()
    {
        // A SIGPIPE raised by a failed write stays pending while blocked. The zero timeout lets
        // sigtimedwait collect it without waiting, and this has to happen before the old mask
        // returns, or the signal could be delivered at that moment.
        const sigset_t pipe = pipeSignal();
        const timespec now{0, 0};
        while (::sigtimedwait(&pipe, nullptr, &now) > 0) {
        }
        ::pthread_sigmask(SIG_SETMASK, &_previous, nullptr);
    }
    BrokenPipeHeld(const BrokenPipeHeld &) = delete;
    BrokenPipeHeld &operator=(const BrokenPipeHeld &) = delete;

private:
    static sigset_t pipeSignal()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        return set;
    }
    sigset_t _previous;
};

AppError processFailure(const QString &message, const QString &detail)
{
    AppError error = AppError::io(message);
    error.setDetail(detail);
    return error;
}

// Puts a wait status into words. On Linux a child ended by SIGKILL gives 9 and reads as signal 9,
// while an exit with code 3 gives 768 and reads as exit code 3.
QString statusText(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("сигнал %1").arg(WTERMSIG(status));
    if (WIFEXITED(status))
        return QStringLiteral("код выхода %1").arg(WEXITSTATUS(status));
    return QStringLiteral("состояние %1").arg(status);
}

// A pipe's end kept off the standard descriptors, which the child's own
// ends replace.
int offStandardStreams(int fd)
{
    if (fd > STDERR_FILENO)
        return fd;
    // Takes the lowest free descriptor from 3 up. Were the child's writing end left at 0, the
    // first dup2 in the child would overwrite it before the second could copy it to standard
    // output.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

// The child and the parent's ends of its two pipes. Whatever way the
// request ends, the child is killed if it still runs and always reaped.
class Child {
public:
    explicit Child(const QString &program)
    {
        int toChild[2] = {-1, -1};
        int fromChild[2] = {-1, -1};
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
            // errno is saved before close can change it. The destructor does not run when the
            // constructor throws, so the ends are closed here; those never opened are still -1 and
            // are skipped.
            const int error = errno;
            for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
                if (fd >= 0)
                    ::close(fd);
            throw startFailure(program, error);
        }
        for (int *fd : {&toChild[0], &toChild[1], &fromChild[0], &fromChild[1]})
            *fd = offStandardStreams(*fd);

        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        // Nothing else of the server (its sockets, its files) reaches the child.
        ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        // BrokenPipeHeld has SIGPIPE blocked in this thread, and a spawned process inherits the
        // mask. The empty set keeps that block from reaching the child.
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        QByteArray path = QFile::encodeName(program);
        QByteArray argument(ContentScriptsChild::kArgument);
        char *argv[] = {path.data(), argument.data(), nullptr};
        const int rc = ::posix_spawn(&_pid, path.constData(), &actions, &attributes, argv, environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        // The child's two ends have just been closed on this side. Otherwise the server itself
        // would hold the writing end open and would not see the end of file when the child dies.
        _input = toChild[1];
        _output = fromChild[0];
        if (rc != 0) {
            // posix_spawn returns its error instead of setting errno, and leaves the pid
            // unspecified on failure, so it is reset here.
            _pid = -1;
            closeInput();
            ::close(_output);
            throw startFailure(program, rc);
        }
        // With blocking ends, the server could stall in write on a long job while the child stalls
        // on a full output pipe, and no deadline would be checked meanwhile.
        for (int fd : {_input, _output})
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }

    ~Child()
    {
        closeInput();
        if (_pid > 0) {
            // The kill comes first because reap waits without a time limit. After an earlier reap
            // _pid is -1 and both steps are skipped.
            kill();
            reap();
        }
        if (_output >= 0)
            ::close(_output);
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    int input() const { return _input; }
    int output() const { return _output; }
    pid_t pid() const { return _pid; }

    void closeInput()
    {
        if (_input >= 0)
            ::close(_input);
        _input = -1;
    }
    void kill() const
    {
        if (_pid > 0)
            ::kill(_pid, SIGKILL);
    }
    // Waits for the child's end; its wait status.
    int reap()
    {
        int status = 0;
        // A repeated call returns the stored status: converse may already have reaped the child
        // when run asks for it.
        if (_pid <= 0)
            return _status;
        while (::waitpid(_pid, &status, 0) < 0) {
            if (errno != EINTR) {
                // Reaped elsewhere: nothing of it is left to wait for.
                status = 0;
                break;
            }
        }
        // The system may reuse the number once the child is reaped; forgetting it keeps kill from
        // hitting another process.
        _pid = -1;
        _status = status;
        return status;
    }

private:
    static AppError startFailure(const QString &program, int error)
    {
        return processFailure(QStringLiteral("Скрипты содержимого не применены: не удалось запустить процесс их "
                                             "выполнения"),
                              program + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
    }

    pid_t _pid = -1;
    int _status = 0;
    int _input = -1;
    int _output = -1;
};

int millisecondsUntil(Clock::time_point deadline)
{
    // Rounded up so that poll does not wake just short of the deadline and spin: 0.3 ms left gives
    // 1. A passed deadline gives 0, so poll returns at once, whereas a negative value would make
    // it wait without end.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, INT_MAX));
}

// What the conversation with a child came to.
struct Outcome {
    // The stage only moves forward. When no answer came, run uses it to choose between "not
    // applied" and "result unknown".
    enum class Stage { starting, working, committing };
    Stage stage = Stage::starting;
    QString current;
    std::optional<ContentScriptsReport> answer;
    bool timedOut = false;
    Clock::time_point workStart;
};

// Takes the complete lines read so far; false once the conversation is over.
bool takeLines(QByteArray &received, Child &child, const ContentScriptsJob &job, Clock::time_point &deadline,
               Outcome &outcome)
{
    // One read may bring several lines or only part of one; a tail without a line end stays in
    // received until the next read completes it.
    for (qsizetype end; (end = received.indexOf('\n')) >= 0;) {
        const ContentScriptsReport report = updates_wire::contentScriptsReportFromLine(received.left(end));
        received.remove(0, end + 1);
        switch (report.kind) {
        case ContentScriptsReport::Kind::script:
            outcome.current = report.name;
            // The bound runs from the first script on: the child holds the
            // year's write lock from then on, not while it starts.
            if (outcome.stage == Outcome::Stage::starting) {
                outcome.stage = Outcome::Stage::working;
                outcome.workStart = Clock::now();
                // With a time limit of 10 s the deadline falls 10.5 s after the first script
                // report. Later script reports change only the current name, so the bound covers
                // all the scripts together.
                deadline = outcome.workStart + job.timeLimit + ContentScriptsProcess::kKillMargin;
            }
            break;
        case ContentScriptsReport::Kind::commit:
            // A commit starts only while the bound holds, and once started
            // it is let finish: the server never reports as refused what
            // the database has taken.
            if (outcome.stage == Outcome::Stage::committing || Clock::now() >= deadline) {
                // No permission is written in this case, and the false return makes converse kill
                // the child. A second commit report ends the same way.
                outcome.timedOut = true;
                return false;
            }
            // Answers the commit report with one byte. If it cannot be delivered, the child gets
            // the end of its input instead, and the conversation goes on until it answers, ends or
            // passes the new deadline.
            if (::write(child.input(), "1", 1) != 1)
                child.closeInput();
            outcome.stage = Outcome::Stage::committing;
            deadline = Clock::now() + ContentScriptsProcess::kCommitLimit;
            break;
        case ContentScriptsReport::Kind::applied:
        case ContentScriptsReport::Kind::failed:
            outcome.answer = report;
            return false;
        }
    }
    return true;
}

// What is left in the pipe of a child that has ended: an answer it wrote
// just before the end still counts.
void takeRest(Child &child, QByteArray &received, Outcome &outcome)
{
    char buffer[4096];
    for (;;) {
        // The descriptor is nonblocking, so this loop ends either at the end of file or with
        // EAGAIN once the pipe is empty.
        const ssize_t n = ::read(child.output(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        received.append(buffer, qsizetype(n));
    }
    // Script and commit reports are skipped, as no child is left to react to. A child killed at
    // its deadline may already have written an applied report; that answer then wins, and run
    // returns the names and logs signal 9 as a warning.
    for (qsizetype end; !outcome.answer && (end = received.indexOf('\n')) >= 0;) {
        const ContentScriptsReport report = updates_wire::contentScriptsReportFromLine(received.left(end));
        received.remove(0, end + 1);
        if (report.kind == ContentScriptsReport::Kind::applied || report.kind == ContentScriptsReport::Kind::failed)
            outcome.answer = report;
    }
}

// Lets a child that has answered end on its own, for a while.
void awaitEnd(Child &child)
{
    // The end of input shows the child that nothing more will come. Reaping is left to run.
    child.closeInput();
    const Clock::time_point deadline = Clock::now() + kExitLimit;
    char buffer[4096];
    for (;;) {
        pollfd fd{child.output(), POLLIN, 0};
        const int n = ::poll(&fd, 1, millisecondsUntil(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Time ran out or poll failed. The kill keeps the unlimited wait in the following reap
            // short.
            child.kill();
            return;
        }
        // The bytes are thrown away; reading them keeps the child from blocking on a full pipe
        // before it can exit.
        const ssize_t r = ::read(child.output(), buffer, sizeof buffer);
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR))
            return;
    }
}

Outcome converse(Child &child, const QByteArray &request, const ContentScriptsJob &job)
{
    Outcome outcome;
    Clock::time_point deadline = Clock::now() + ContentScriptsProcess::kStartLimit;
    qsizetype sent = 0;
    QByteArray received;
    bool ended = false;
    char buffer[64 * 1024];
    while (!ended) {
        // Checked on every pass, so a child that keeps writing cannot put off its end. takeLines
        // moves this deadline when the stage changes.
        if (Clock::now() >= deadline) {
            outcome.timedOut = true;
            break;
        }
        // The input is polled only while part of the job is unsent. An idle pipe is normally
        // writable and would make poll return at once, over and over.
        const bool sending = child.input() >= 0 && sent < request.size();
        // The output stands first so that a count of 1 leaves out the input, which may be closed
        // and -1 by then.
        pollfd fds[2] = {{child.output(), POLLIN, 0}, {child.input(), POLLOUT, 0}};
        const int n = ::poll(fds, sending ? 2 : 1, millisecondsUntil(deadline));
        if (n < 0 && errno != EINTR)
            throw processFailure(QStringLiteral("Скрипты содержимого не применены: процесс их выполнения не отвечает"),
                                 QString::fromLocal8Bit(std::strerror(errno)));
        if (n <= 0)
            continue;
        // Any event counts, not just POLLOUT: when the child has closed its reading end, poll
        // reports an error, the write fails with EPIPE and the input is closed.
        if (sending && fds[1].revents != 0) {
            const ssize_t w = ::write(child.input(), request.constData() + sent, size_t(request.size() - sent));
            if (w > 0)
                sent += w;
            else if (w < 0 && errno != EAGAIN && errno != EINTR)
                child.closeInput(); // it reads no more: its end tells the rest
        }
        if (fds[0].revents == 0)
            continue;
        const ssize_t r = ::read(child.output(), buffer, sizeof buffer);
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) {
            ended = true;
            break;
        }
        if (r > 0) {
            received.append(buffer, qsizetype(r));
            if (!takeLines(received, child, job, deadline, outcome))
                break;
        }
    }
    if (outcome.answer) {
        awaitEnd(child);
    } else {
        // Cut off, or ended without an answer: whatever it left unfinished
        // the engine rolls back.
        if (!ended)
            child.kill();
        // Once the child is reaped it can write nothing more, so a single pass of takeRest finds
        // everything it left.
        child.reap();
        takeRest(child, received, outcome);
    }
    return outcome;
}

} // namespace

bool ContentScriptsProcess::isRunning(const QString &databasePath)
{
    // The result holds only for the moment of the call; run makes its own claim and does not rely
    // on it.
    const QString key = claimKey(databasePath);
    std::lock_guard lock(claimsMutex());
    return claims().contains(key);
}

QStringList ContentScriptsProcess::run(const QString &program, ContentScriptsJob job)
{
    // Locals are destroyed in reverse order: the child is killed if needed and reaped, the signal
    // mask is restored, and only then is the claim released. Moving this below the child would let
    // another request start on the file too early.
    const YearClaim claim(job.databasePath);
    job.parentProcess = qint64(::getpid());
    const QByteArray request = updates_wire::contentScriptsJobLine(job) + '\n';
    const BrokenPipeHeld brokenPipe;
    Child child(program);
    const Outcome outcome = converse(child, request, job);
    const int status = child.reap();

    // An answer outweighs both the stage and the exit status; a bad status after it is only
    // logged.
    if (outcome.answer) {
        if (status != 0)
            AppLogger::instance().warning(QStringLiteral("Процесс скриптов содержимого ответил и завершился: ")
                                              + statusText(status),
                                          kTag);
        if (outcome.answer->kind == ContentScriptsReport::Kind::applied)
            return outcome.answer->applied;
        throw outcome.answer->failure.value_or(AppError::state(QString()));
    }
    switch (outcome.stage) {
    case Outcome::Stage::starting:
        if (outcome.timedOut) {
            AppError error(QStringLiteral("Скрипты содержимого не применены: их выполнение не началось за %1 с, "
                                          "повторите запрос позже")
                               .arg(kStartLimit.count()),
                           AppError::Kind::Unavailable);
            throw error;
        }
        // The child ended by itself before its first script report, so the general error after the
        // switch applies.
        break;
    case Outcome::Stage::working:
        if (outcome.timedOut) {
            AppError error = ContentSqlMigrationRunner::timeLimitRefusal(outcome.current, job.timeLimit);
            // The refusal is built from the configured limit, while the detail gives the time
            // measured since the first script report.
            error.setDetail(QStringLiteral("script %1: процесс остановлен через %2 мс")
                                .arg(outcome.current)
                                .arg(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - outcome.workStart)
                                         .count()));
            throw error;
        }
        break;
    case Outcome::Stage::committing:
        // Covers a timeout and an early end alike: once the commit was permitted, its result
        // cannot be told from here.
        throw processFailure(QStringLiteral("Скрипты содержимого: процесс их выполнения прервался во время записи в "
                                            "базу; применены ли они, покажет повторный запрос"),
                             statusText(status));
    }
    throw processFailure(QStringLiteral("Скрипты содержимого не применены: процесс их выполнения завершился без ответа"),
                         statusText(status));
}
