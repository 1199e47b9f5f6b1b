#include "shared/services/export/presentation/desktop_file_opener.h"

#include "shared/services/export/export_file_service.h"

#include <QDesktopServices>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

// How long the opener waits for the desktop's launcher to report. A launcher
// that is still running then runs the program itself in the foreground: the
// program has started.
constexpr auto kLauncherWait = std::chrono::seconds(5);

// Runs the launcher with the path as its one argument (no shell) and reads
// its exit status: 0 when a program took the file, anything else when none
// did. Answers none when the launcher cannot be started.
std::optional<bool> launchAndWait(const QString &launcher, const QString &path)
{
    const QByteArray program = QFile::encodeName(launcher);
    const QByteArray argument = QFile::encodeName(path);
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(argument.constData()), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + kLauncherWait;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running: it is the program itself. Reap it when it ends, so no
    // zombie stays behind.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace

bool openWithDesktop(const QString &path)
{
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!launcher.isEmpty()) {
        if (const auto opened = launchAndWait(launcher, path))
            return *opened;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ensureDesktopFileOpener()
{
    if (!osFileOpener())
        setOsFileOpener(&openWithDesktop);
}
