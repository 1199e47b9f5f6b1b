#pragma once

#include "core/database/local_database.h"
#include "core/database/year_pair_opening.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A change of stored values that spans the year's files: the values of some
// tables in every user-data file, then the catalogue in main.db. The files
// cannot share one crash-safe transaction (each runs in WAL mode, where a
// transaction over attached files is atomic per file only), so the change is
// made undoable instead:
//   1. begin() names the run in main.db (committed on its own);
//   2. each user-data file, in the transaction that changes its values,
//      first keeps a copy of those values under the run's token (saveRows);
//   3. main.db's own transaction makes the change and confirm()s the run;
//   4. discardSaved() drops the copies.
// A run that main.db has not confirmed when the year is next opened (the
// process was killed, the disk gave out) is undone from the copies by
// recoverUnconfirmed(): the values are back as they were before it.
namespace userdataundo {

// What begin() records and recoverUnconfirmed() hands back.
struct Run {
    QString subject; // who owns the run, e.g. "form_import:12"
    QString token;
    QString note;    // said in the log when the run is undone
};

// Held by the process that makes a run, from before begin() until the run
// is confirmed or undone: "<year directory>/.user_data_undo_<token>.lock",
// locked (flock). recoverUnconfirmed() leaves a run alone while its lock is
// held, so a second import or an open of the year in the same or another
// process never undoes a run that is still going on.
class RunLock {
public:
    RunLock(const QString &yearDirectory, const QString &token);
    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

    static QString pathOf(const QString &yearDirectory, const QString &token);

private:
    QString _path;
    int _fd = -1;
};

// Writes the marker of a run (its own statement, committed at once).
void begin(LocalDatabase &main, const Run &run);
// Inside main.db's transaction that completes the change.
void confirm(LocalDatabase &mainTx, const QString &subject);
// The unconfirmed run of a subject, if any.
std::optional<Run> pending(LocalDatabase &main, const QString &subject);

// Inside the user-data file's transaction, before its values change: keeps
// every value of the tables (of that year only, when one is given).
void saveRows(LocalDatabase &userDataTx, const QString &token, const QList<qint64> &tableIds,
              std::optional<int> year);
// Whether this file holds the copies of a run (its change was committed).
bool hasSaved(LocalDatabase &userData, const QString &token);
// Puts the values of a run back in one file and forgets the copies; nothing
// when the file holds none for the token.
void restoreSaved(LocalDatabase &userData, const QString &token);
// Forgets the copies of a run (and the undo tables once they are empty).
void discardSaved(LocalDatabase &userData, const QString &token);
// Forgets every run of this file whose token is not among the given ones.
void discardSavedExcept(LocalDatabase &userData, const QStringList &keepTokens);

// data<N>.db of a year directory, in ascending order of their paths.
QStringList userDataFilePaths(const QString &yearDirectory);

// Undoes every unconfirmed run of main.db whose lock is free (its process
// is gone or it failed) in the year's user-data files and removes its
// marker; returns the runs undone (each also logged).
QList<Run> recoverUnconfirmed(LocalDatabase &main, const QString &yearDirectory);
// Undoes one run whose change failed (restores the files that committed
// theirs, then removes the marker).
void undo(LocalDatabase &main, const QString &yearDirectory, const Run &run);

// The year pair as openYearPair opens it, with every unconfirmed run of the
// year undone before anyone reads its values. A failure to undo is logged,
// not thrown: the run stays marked and is undone at the next attempt.
YearSqliteDatabases openYearPairSettled(const QString &mainPath, const QString &userDataPath,
                                        YearPairConnections connections,
                                        YearPairJournal journal = YearPairJournal::walAtOpen);

} // namespace userdataundo
