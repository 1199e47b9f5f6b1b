#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Deletion of SQLite files that another connection may still hold. Linux
// lets a held file be unlinked, which would leave the other holder writing
// into a ghost; so a file that carries a record lock (SQLite's own locks, or
// any POSIX/OFD lock, taken by this process or another one) counts as "in
// use", the same as a refused deletion (EACCES, EPERM, EBUSY). A connection
// in rollback-journal mode holds no lock while idle and so is not seen.

// Waits between attempts; tests pass one that records instead of sleeping.
using RetryWait = std::function<void(int milliseconds)>;
void sleepMilliseconds(int milliseconds);

// <f>, <f>-wal, <f>-shm, <f>-journal
QStringList sqliteDatabaseRelatedPaths(const QString &databasePath);

// True when some connection or process holds a record lock on the file.
bool isFileLocked(const QString &path);

// Deletes one file, retrying while it is in use: after attempt n a warning is
// logged (tag "SqliteFile") and the wait is n × 100 ms, also after the last
// attempt; then the state error "Не удалось удалить «<name>»: файл занят
// другим процессом. …" is thrown. Other failures throw at once (Io). No file:
// nothing happens.
void deleteFileRetryingIfLocked(const QString &path, int attempts, const RetryWait &wait = sleepMilliseconds);

// The file and its three side files, 3 attempts each; the first error stops.
void deleteSqliteDatabaseFiles(const QString &databasePath, const RetryWait &wait = sleepMilliseconds);

// The three side files, 2 attempts each; one that stays in use is only logged.
void deleteSqliteSidecarsIfPresent(const QString &databasePath, const RetryWait &wait = sleepMilliseconds);

// Drops every table and sets user_version to 0, leaving the file in place.
void wipeSqliteDatabaseContents(const QString &databasePath);

// Afterwards no database is at the path, or an empty one: a file in use is
// emptied in place instead of deleted. Fails only when the file can be
// neither deleted nor opened.
void resetSqliteDatabaseFile(const QString &databasePath, const RetryWait &wait = sleepMilliseconds);
