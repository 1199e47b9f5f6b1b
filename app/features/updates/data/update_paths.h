#pragma once

#include <QString>

// Every path under <application root>/updates. Plain computations: nothing
// is created or looked at on disk.
class UpdatePaths {
public:
    explicit UpdatePaths(QString applicationRoot);

    const QString &applicationRoot() const { return _applicationRoot; }

    QString root() const;                  // updates
    QString stateDir() const;              // updates/state
    QString stateFilePath() const;         // updates/state/update_state.json
    QString lastApplyLogPath() const;      // updates/state/last_apply.log
    QString applyResultPath() const;       // updates/state/apply_result.json
    QString applyScriptPath() const;       // updates/state/pending_apply_program.sh
    // updates/state/apply_cancelled: present, it tells a late apply script
    // that the program gave up waiting for it and that it must do nothing.
    QString applyCancelPath() const;
    QString downloadDir() const;           // updates/download
    QString stagingDir() const;            // updates/staging
    // updates/staging/program/<version>; the version must name one folder.
    QString stagingProgramVersion(const QString &version) const;
    // updates/staging/year/<year>/<version>
    QString stagingYearPack(int year, const QString &version) const;
    QString distributedDir() const;                // updates/distributed
    QString distributedProgramZipPath() const;     // updates/distributed/program.zip
    QString distributedProgramVersionPath() const; // updates/distributed/program.version

    // Removes updates/download and updates/staging with everything below
    // them, each only when present; the state and the distributed package
    // stay. A file-system failure throws AppError.
    void deleteTempDirectories() const;

    // A version or other outside text becomes a file or folder name only
    // when it names exactly one entry: not empty, not "." or "..", no path
    // separator, drive colon or other character file systems refuse.
    // Throws AppError otherwise.
    static void requireSingleFileName(const QString &name);

private:
    QString path(const QString &relative) const;

    QString _applicationRoot;
};
