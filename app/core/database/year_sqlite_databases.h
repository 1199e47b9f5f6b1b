#pragma once

#include "core/database/local_database.h"

#include <memory>

// The open pair of one report year. Only its owner closes it, by closeBoth.
struct YearSqliteDatabases {
    std::shared_ptr<LocalDatabase> main;
    std::shared_ptr<LocalDatabase> userFormData;

    // Closes userFormData, then main, each after folding its write-ahead log
    // into the file and going back to rollback-journal mode.
    void closeBoth();
    // Closes both without touching their journal: for a pair whose files
    // other connections of the process may still use (the server's pool),
    // where a checkpoint and a switch back to rollback journaling would
    // fight those connections for the lock.
    void closeKeepingJournal();
    // Both open files over to write-ahead logging (a pair opened with
    // YearPairJournal::walLater); nothing to do for a file already there.
    void switchToWriteAheadLog();

    // Checkpoint (TRUNCATE), journal_mode DELETE, close. Failures of the two
    // pragmas are ignored; a failure to close is thrown.
    static void checkpointThenClose(LocalDatabase &database);
};
