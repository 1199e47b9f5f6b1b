#include "features/updates/data/system_program_process_control.h"

#include "core/utils/app_error.h"
#include "shared/services/logging/app_logger.h"

#include <QCoreApplication>
#include <QProcess>

#include <csignal>
#include <thread>
#include <unistd.h>

std::shared_ptr<ProgramProcessControl> SystemProgramProcessControl::shared()
{
    static const std::shared_ptr<ProgramProcessControl> control = std::make_shared<SystemProgramProcessControl>();
    return control;
}

qint64 SystemProgramProcessControl::processId() const { return qint64(::getpid()); }

qint64 SystemProgramProcessControl::startDetached(const QString &program, const QStringList &arguments)
{
    // Qt's detached start forks twice and starts a new session, so the
    // script is adopted by init and outlives this process.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid) || pid <= 0)
        throw AppError::io(program + QStringLiteral(": ") + process.errorString());
    return pid;
}

void SystemProgramProcessControl::stopDetached(qint64 processId)
{
    if (processId <= 1)
        return;
    const pid_t group = ::getpgid(pid_t(processId));
    // Never this program's own group, whatever the id turned out to be.
    if (group > 1 && group != ::getpgid(0))
        ::kill(-group, SIGTERM);
    else
        ::kill(pid_t(processId), SIGTERM);
}

void SystemProgramProcessControl::endProcess(int exitCode)
{
    AppLogger::instance().stopWriterThread();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::_exit(exitCode);
}
