#pragma once

#include <QString>
#include <QStringList>

// What a program update needs of the operating system's processes: the id
// the apply script waits for, a detached start of the script, the stop of a
// script given up on, and the end of this program. Tests put a fake program
// in place of the running one, so that the real script runs against a
// program folder in a temporary directory without ending the test.
class ProgramProcessControl {
public:
    virtual ~ProgramProcessControl() = default;

    // The process the apply script waits for (this program).
    virtual qint64 processId() const = 0;
    // Starts the program in a session of its own, not a child of this
    // process, with no terminal and its standard streams on /dev/null; the
    // argument vector reaches it unchanged (no shell). Returns its process
    // id; throws AppError with the system's reason when nothing started.
    virtual qint64 startDetached(const QString &program, const QStringList &arguments) = 0;
    // Stops a process started by startDetached, with everything it started
    // in its process group. Failures are ignored: the process may be gone.
    virtual void stopDetached(qint64 processId) = 0;
    // Ends this program with the exit code once its log is written out. The
    // system's implementation does not return.
    virtual void endProcess(int exitCode) = 0;
};
