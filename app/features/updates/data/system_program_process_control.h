#pragma once

#include "features/updates/data/program_process_control.h"

#include <memory>

// The running program's own process.
class SystemProgramProcessControl final : public ProgramProcessControl {
public:
    static std::shared_ptr<ProgramProcessControl> shared();

    qint64 processId() const override;
    qint64 startDetached(const QString &program, const QStringList &arguments) override;
    void stopDetached(qint64 processId) override;
    // Writes out the log and ends the process at once with the exit code:
    // no destructors run on other threads' objects. Committed data is safe
    // in the databases' journals; work still running is given up, as any
    // other end of the process would.
    [[noreturn]] void endProcess(int exitCode) override;
};
