#pragma once

#include <QString>

#include <optional>

// What the start-up found of a program update scheduled by an earlier run.
struct ProgramApplyStartupResult {
    // False when an update was found not to have been installed.
    bool ok = true;
    // For the log and, when ok is false, for the user; none: nothing to tell.
    std::optional<QString> message;
};

// Settles at start-up a program update recorded under updates/: confirms a
// pending version the running program has, drops one it has not (with the
// apply script's result), forgets a recorded version the program no longer
// has, and reports a failed apply. Deletes the apply result afterwards. An
// update state file that cannot be read is kept aside under a new name and
// the start goes on with an empty state. Throws AppError when the state
// cannot be saved.
ProgramApplyStartupResult reconcileProgramApplyOnStartup(const QString &applicationRoot);
// The same for a given running version (tests).
ProgramApplyStartupResult reconcileProgramApplyOnStartup(const QString &applicationRoot, const QString &runningVersion);
