#pragma once

#include "features/updates/data/program_update_service.h"
#include "features/updates/data/update_paths.h"
#include "features/updates/data/zip_extract_service.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

// Turns a verified program package into a scheduled installation: publishes
// it for remote clients, unpacks it into its staging folder, records the
// pending version, backs up the program folder and starts the apply script;
// the desktop program then ends itself as soon as the script runs, so the
// script can replace its files.
//
// Synchronous and slow (unpacking, the backup, the wait for the script):
// callers run it off the UI thread. Throws AppError; before the pending
// version is recorded nothing outside updates/ has changed. A package beyond
// the bounds of an update archive (entries, sizes, compression ratio, names
// leaving the folder, links) is refused with a format failure before any of
// it is kept, published or unpacked.
class ProgramPackageApplier {
public:
    // How long the program waits for the script's first log line.
    static constexpr std::chrono::milliseconds kApplyLogTimeout{15000};

    explicit ProgramPackageApplier(UpdatePaths paths, std::shared_ptr<ProgramUpdateService> programService = {});

    const UpdatePaths &paths() const { return _paths; }
    // Tests shorten the wait for the script.
    void setApplyLogTimeout(std::chrono::milliseconds timeout) { _applyLogTimeout = timeout; }

    // The current version only goes to the log. With waitForScriptAndExit
    // a success does not return: once the script shows that it runs, the
    // process ends with exit code 0. A script that does not show itself in
    // time is stopped, the pending version is cleared, and the call fails
    // with "Apply-скрипт не стартовал за 15 с …"; the program keeps running.
    void applyZipAndScheduleRestart(const QString &executablePath, bool waitForScriptAndExit,
                                    const QString &currentVersion, const QString &targetVersion,
                                    const QString &zipPath, const QStringList &restartArguments = {}) const;

    // The server's variant: the package arrives as bytes, is kept as
    // updates/download/program_<target>.zip, and the script starts the
    // program again as the headless server. Returns once the script runs.
    void applyBytesAndScheduleRestart(const QString &executablePath, const QString &currentVersion,
                                      const QString &targetVersion, const QByteArray &packageBytes) const;

private:
    bool waitForApplyLog() const;
    void clearPendingVersion() const;

    UpdatePaths _paths;
    ZipExtractService _zip;
    std::shared_ptr<ProgramUpdateService> _programService;
    std::chrono::milliseconds _applyLogTimeout = kApplyLogTimeout;
};
