#pragma once

#include "core/database/year_sqlite_databases.h"

#include <QString>

// Whether opening a year pair may hand out connections this process already
// holds open for the same files (the desktop start-up, which must not open
// a file twice), or always opens new ones (the year session's reopenings,
// which follow a close of their own).
enum class YearPairConnections { reuseOpen, openNew };

// When the pair's files go over to write-ahead logging. A file closed last
// went back to a rollback journal, and the switch writes and syncs both
// files: the desktop start-up, whose first screen only reads, leaves them
// as they are and switches them (switchToWriteAheadLog) once that screen
// is up. Reads and writes are sound in either mode.
enum class YearPairJournal { walAtOpen, walLater };

// The one way to open a year pair: main.db brought to the current schema
// and, at the same time on a thread of its own, the report level's user-data
// file. When either fails, the other is closed again and the failure thrown
// (main.db's when both fail).
YearSqliteDatabases openYearPair(const QString &mainPath, const QString &userDataPath,
                                 YearPairConnections connections,
                                 YearPairJournal journal = YearPairJournal::walAtOpen);
