#pragma once

#include "features/legacy_import/domain/access_import_check.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The program's side of the exchange with the dump tool: finding it beside
// the program, the environment checks of the import dialog, the tool's
// self-test and the dump run. Everything here blocks its calling thread;
// callers run it off the UI thread. Log lines carry the tag "AccessImport".

using AccessDumpProgress = std::function<void(int percent)>;
using AccessDumpStage = std::function<void(const QString &stage)>;

struct AccessDumpProbeResult {
    QString message;
    bool ok = false;
};

// The tool in the application root, else beside the running executable.
std::optional<QString> resolveAccessDumpExecutable(const QString &applicationRoot);
// The first directory of the list that holds the tool.
std::optional<QString> resolveAccessDumpExecutableIn(const QStringList &directories);

// Throws the state error naming the tool when the file is missing or no
// larger than 4095 bytes, or cannot be run.
void ensureAccessDumpDependenciesPresent(const QString &toolPath);

// The rows of the import dialog's environment check list.
QList<AccessImportCheckResult> runAccessImportEnvironmentChecks(const std::optional<QString> &toolPath);

// Runs the tool's self-test ("--probe-bde", at most 20 s). Only the
// precondition above throws; every other outcome is a result.
AccessDumpProbeResult runAccessDumpBdeProbe(const QString &toolPath);
inline AccessDumpProbeResult runAccessDumpRuntimeProbe(const QString &toolPath)
{
    return runAccessDumpBdeProbe(toolPath);
}

// Dumps the legacy year directory into the staging directory; returns when
// the tool has ended with code 0, throws AppError with the user-facing text
// otherwise. Progress goes from 6 to 42. The arguments go to the tool as a
// list: no shell sees them.
void runAccessDump(const QString &toolPath, const QString &legacyDirectory, const AccessDumpProgress &progress,
                   const AccessDumpStage &stage, const QString &stagingDirectory);

// A link to the directory under the temporary directory
// ("orvanta_bde_in_<µs>_<i>") for tools that cannot take its path as it is.
QString createInputLinkForLegacyDirectory(const QString &directory);
void removeInputLink(const QString &link);
