#pragma once

#include "features/updates/data/program_process_control.h"
#include "features/updates/data/update_paths.h"

#include <QString>
#include <QStringList>

#include <memory>

// Installs a staged program package through a script that runs beside the
// program: it waits for the program to end, replaces the program folder's
// files from the staging folder, records its outcome in apply_result.json
// and last_apply.log (read by the start-up reconciliation) and starts the
// program again. Also publishes the package being installed for remote
// clients under updates/distributed.
//
// The script is a POSIX sh script, updates/state/pending_apply_program.sh.
// Every value from outside reaches it as a single-quoted literal of its
// header; the body is the same text for every update and hands values to
// the commands it runs only as quoted words, never as code.
//
// Its exit codes, also its result's "exitCode": 0 installed; 1 stopped by a
// signal after the wait; 2 staging folder missing; 3 cancelled by the
// program before anything was touched (no result written); 8 the copy into
// temporary names failed (the program folder is unchanged); 9 replacing the
// files by their new versions failed (the folder may be partly updated:
// the program backup is the way back); 32 the program still runs after the
// wait and the forced stop.
class ProgramUpdateService {
public:
    // The script's wait for the program: at most this many sleeps of 200 ms.
    static constexpr int kWaitTries = 600;

    explicit ProgramUpdateService(UpdatePaths paths, std::shared_ptr<ProgramProcessControl> processes = {},
                                  int waitTries = kWaitTries);

    const UpdatePaths &paths() const { return _paths; }
    ProgramProcessControl &processes() const { return *_processes; }

    // Copies the zip to updates/distributed/program.zip and writes the
    // trimmed version to program.version, each under a temporary name first.
    void publishDistributedProgramPackage(const QString &version, const QString &zipPath) const;

    // Writes the script and starts it detached; returns its process id once
    // it runs. Throws "Не удалось запустить apply-скрипт (…)" when it did
    // not start. The target version must pass the single-file-name check.
    qint64 scheduleApplyAndRestart(const QString &executablePath, const QStringList &restartArguments,
                                   const QString &contentRoot, const QString &targetVersion) const;

    // Tells a script given up on to do nothing: marks the update cancelled,
    // which the script checks before it touches anything, and stops it.
    void cancelScheduledApply(qint64 scriptProcessId) const;

    // The text as a POSIX shell single-quoted literal: enclosed in single
    // quotes, every single quote inside written as '\''.
    static QString shellSingleQuote(const QString &text);

private:
    QString buildScript(qint64 waitPid, const QString &executablePath, const QStringList &restartArguments,
                        const QString &contentRoot, const QString &targetVersion) const;

    UpdatePaths _paths;
    std::shared_ptr<ProgramProcessControl> _processes;
    int _waitTries;
};
