/*
 * Makes a change spread over main.db and several user-data files reversible. Old rows are copied
 * into undo tables inside the file they came from, keyed by the run's token, while a marker row in
 * main.db says the run is unfinished. Recovery restores file by file and removes the marker last,
 * so an undo that breaks off can simply be started again. A locked file beside the databases tells
 * a run still in progress from one whose process died. saveRows() and confirm() rely on the
 * caller's transaction; restoring and discarding open their own.
 */
#include "shared/services/storage/user_data_undo.h"

#include "core/database/user_form_data_database.h"
#include "core/utils/app_error.h"
#include "shared/services/logging/app_logger.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace userdataundo {

namespace {

const QString kTag = QStringLiteral("UserDataUndo");
const QString kPrefix = QStringLiteral("user_data_undo:");

QString markerKey(const QString &subject) { return kPrefix + subject; }

bool hasUndoTables(LocalDatabase &db)
{
    // One table stands for all three: saveRows() creates them together and dropUndoTablesIfEmpty()
    // drops them together.
    return !db.rawQuery(QStringLiteral("SELECT 1 AS x FROM sqlite_master WHERE type = 'table' AND name = '_undo_runs'"))
                .isEmpty();
}

QString idList(const QList<qint64> &ids)
{
    // Ids 3 and 7 give "3,7", which serves both as the stored form that scopeOf() splits again and
    // as the inside of an SQL IN list. No ids give an empty text.
    QStringList texts;
    for (qint64 id : ids)
        texts.append(QString::number(id));
    return texts.join(u',');
}

// The tables and year a run covers, as saved with its copies.
struct Scope {
    QList<qint64> tableIds;
    std::optional<int> year;
};

std::optional<Scope> scopeOf(LocalDatabase &db, const QString &token)
{
    // No scope means this file holds nothing for the token, which differs from a scope with an
    // empty table list: there the run was recorded but covers no tables.
    if (!hasUndoTables(db))
        return std::nullopt;
    const SqlRows rows =
        db.rawQuery(QStringLiteral("SELECT table_ids, year FROM _undo_runs WHERE token = ?"), {token});
    if (rows.isEmpty())
        return std::nullopt;
    Scope scope;
    // Without SkipEmptyParts an empty list would come back as one empty part and be read as table
    // id 0.
    for (const QString &t : rows.first().toString("table_ids").split(u',', Qt::SkipEmptyParts))
        scope.tableIds.append(t.toLongLong());
    const QVariant year = rows.first().value(QStringLiteral("year"));
    // NULL stands for a run over all years, so the year stays unset and the condition leaves it
    // out.
    if (year.isValid() && !year.isNull())
        scope.year = year.toInt();
    return scope;
}

// "table_id IN (…)" with the ids written out: they are integers read from
// our own table, never text.
QString scopeCondition(const Scope &scope)
{
    // Tables 3 and 7 with year 2024 give "table_id IN (3,7) AND year = 2024". Saving and restoring
    // both build their condition here: if the two ever differed, a restore would delete rows it
    // has no copies of, or insert rows that are still there.
    QString where = QStringLiteral("table_id IN (%1)").arg(idList(scope.tableIds));
    if (scope.year)
        where += QStringLiteral(" AND year = %1").arg(*scope.year);
    return where;
}

void dropUndoTablesIfEmpty(LocalDatabase &tx)
{
    // Reads _undo_runs directly, so the tables must exist when this is called.
    if (!tx.rawQuery(QStringLiteral("SELECT 1 AS x FROM _undo_runs LIMIT 1")).isEmpty())
        return;
    tx.execute(QStringLiteral("DROP TABLE _undo_runs; DROP TABLE _undo_data; DROP TABLE _undo_summary_data"));
}

void forgetOn(LocalDatabase &tx, const QString &token)
{
    // Run it inside a transaction: copies and run row have to go together, since a run row left
    // without its copies would make a restore empty the tables.
    tx.rawDelete(QStringLiteral("DELETE FROM _undo_data WHERE token = ?"), {token});
    tx.rawDelete(QStringLiteral("DELETE FROM _undo_summary_data WHERE token = ?"), {token});
    tx.rawDelete(QStringLiteral("DELETE FROM _undo_runs WHERE token = ?"), {token});
    dropUndoTablesIfEmpty(tx);
}

template <typename F>
void withFile(const QString &path, F &&work)
{
    // The file is closed on both paths. After a failure in the work, an error from close() is
    // swallowed so that the first one reaches the caller; after success it is passed on.
    auto db = openUserFormDataDatabase(path, false);
    try {
        work(*db);
    } catch (...) {
        try {
            db->close();
        } catch (...) {
        }
        throw;
    }
    db->close();
}

QList<Run> pendingRuns(LocalDatabase &main)
{
    QList<Run> runs;
    for (const SqlRow &r : main.rawQuery(QStringLiteral("SELECT key, value FROM _schema_meta WHERE key LIKE ?"),
                                         {kPrefix + u'%'})) {
        const QString value = r.toString("value");
        // The value is token, tab, note. The cut is made at the first tab, so "abc", tab, "x",
        // tab, "y" gives token "abc" and a note that keeps its own tab; a token must therefore
        // contain none.
        runs.append({r.toString("key").mid(kPrefix.size()), value.section(u'\t', 0, 0), value.section(u'\t', 1)});
    }
    return runs;
}

} // namespace

RunLock::RunLock(const QString &yearDirectory, const QString &token) : _path(pathOf(yearDirectory, token))
{
    // O_NOFOLLOW refuses a symlink at this path, and O_CLOEXEC stops a started program from
    // inheriting the descriptor and keeping the lock alive after this process ends.
    _fd = ::open(QFile::encodeName(_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (_fd < 0 || ::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
        // A throwing constructor gets no destructor call, so the descriptor is closed by hand. The
        // file stays, as it may belong to the current holder.
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
        throw AppError::io(QStringLiteral("Не удалось создать файл блокировки изменения: ") + _path);
    }
}

RunLock::~RunLock()
{
    // The name is removed while the lock is still held. Closing first would let another process
    // lock the file and then lose its name to this unlink.
    if (_fd < 0)
        return;
    ::unlink(QFile::encodeName(_path).constData());
    ::close(_fd);
}

QString RunLock::pathOf(const QString &yearDirectory, const QString &token)
{
    // The token becomes part of a file name, so it must not contain a path separator.
    return QDir(yearDirectory).filePath(QStringLiteral(".user_data_undo_%1.lock").arg(token));
}

namespace {

// Whether another holder has the lock of a run now.
bool runInProgress(const QString &yearDirectory, const QString &token)
{
    // Opened without O_CREAT, so asking leaves no file behind; a missing lock file means nobody
    // holds the run.
    const int fd = ::open(QFile::encodeName(RunLock::pathOf(yearDirectory, token)).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // flock belongs to the open file, not the process, so this fresh descriptor also collides with
    // a RunLock in the same process. If the lock is obtained, the close below gives it back.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace

void begin(LocalDatabase &main, const Run &run)
{
    // There is one marker per subject: a second begin() replaces the first token, and recovery can
    // then no longer find that run. Settle a pending run before starting another.
    main.rawInsert(QStringLiteral("INSERT OR REPLACE INTO _schema_meta (key, value) VALUES (?, ?)"),
                   {markerKey(run.subject), run.token + u'\t' + run.note});
}

void confirm(LocalDatabase &mainTx, const QString &subject)
{
    // Deleted in the transaction that makes the change, so the change and its confirmation are
    // committed together or not at all.
    mainTx.rawDelete(QStringLiteral("DELETE FROM _schema_meta WHERE key = ?"), {markerKey(subject)});
}

std::optional<Run> pending(LocalDatabase &main, const QString &subject)
{
    for (const Run &r : pendingRuns(main))
        if (r.subject == subject)
            return r;
    return std::nullopt;
}

void saveRows(LocalDatabase &tx, const QString &token, const QList<qint64> &tableIds, std::optional<int> year)
{
    // Copies from an earlier try with the same token would break the primary key of _undo_runs.
    // Forgetting them may also drop the tables, so this comes before they are created.
    if (hasUndoTables(tx))
        forgetOn(tx, token);
    tx.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS _undo_runs (token TEXT NOT NULL PRIMARY KEY, table_ids TEXT NOT NULL, year INTEGER);"
        "CREATE TABLE IF NOT EXISTS _undo_data (token TEXT NOT NULL, hospital_id INTEGER NOT NULL, year INTEGER NOT NULL, "
        "table_id INTEGER NOT NULL, \"column\" INTEGER NOT NULL, \"row\" INTEGER NOT NULL, data REAL NOT NULL);"
        "CREATE TABLE IF NOT EXISTS _undo_summary_data (token TEXT NOT NULL, summary_report_id INTEGER NOT NULL, "
        "report_id INTEGER NOT NULL, year INTEGER NOT NULL, table_id INTEGER NOT NULL, \"column\" INTEGER NOT NULL, "
        "\"row\" INTEGER NOT NULL, data REAL NOT NULL)"));
    // Written even when there are no tables to copy, so hasSaved() still reports that this file
    // took part.
    tx.rawInsert(QStringLiteral("INSERT INTO _undo_runs (token, table_ids, year) VALUES (?, ?, ?)"),
                 {token, idList(tableIds), year ? QVariant(*year) : QVariant()});
    if (tableIds.isEmpty())
        return;
    const QString where = scopeCondition({tableIds, year});
    // The INSERT names no columns, so the SELECT must keep the column order of the CREATE TABLE
    // above; the same holds for the summary copy.
    tx.execute(QStringLiteral("INSERT INTO _undo_data SELECT ?, hospital_id, year, table_id, \"column\", \"row\", data "
                              "FROM \"data\" WHERE %1")
                   .arg(where),
               {token});
    tx.execute(QStringLiteral("INSERT INTO _undo_summary_data SELECT ?, summary_report_id, report_id, year, table_id, "
                              "\"column\", \"row\", data FROM summary_data WHERE %1")
                   .arg(where),
               {token});
}

bool hasSaved(LocalDatabase &db, const QString &token) { return scopeOf(db, token).has_value(); }

void restoreSaved(LocalDatabase &db, const QString &token)
{
    // Deleting, copying back and forgetting share one transaction: if it is interrupted, the
    // copies are still there for another try.
    db.transaction([&](LocalDatabase &tx) {
        const std::optional<Scope> scope = scopeOf(tx, token);
        // The file did not commit its change or its copies are already gone; its present values
        // stand.
        if (!scope)
            return;
        if (!scope->tableIds.isEmpty()) {
            const QString where = scopeCondition(*scope);
            // Clears the whole scope rather than just the saved rows, so that rows the change
            // added disappear too.
            tx.execute(QStringLiteral("DELETE FROM \"data\" WHERE %1").arg(where));
            tx.execute(QStringLiteral("DELETE FROM summary_data WHERE %1").arg(where));
            tx.execute(QStringLiteral("INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) "
                                      "SELECT hospital_id, year, table_id, \"column\", \"row\", data FROM _undo_data "
                                      "WHERE token = ?"),
                       {token});
            tx.execute(QStringLiteral("INSERT INTO summary_data (summary_report_id, report_id, year, table_id, \"column\", "
                                      "\"row\", data) SELECT summary_report_id, report_id, year, table_id, \"column\", "
                                      "\"row\", data FROM _undo_summary_data WHERE token = ?"),
                       {token});
        }
        // Once the copies are gone, a repeated restore does nothing and cannot overwrite values
        // entered later.
        forgetOn(tx, token);
    });
}

void discardSaved(LocalDatabase &db, const QString &token)
{
    // forgetOn() deletes from the undo tables without checking, which fails in a file that has
    // none.
    if (!hasUndoTables(db))
        return;
    db.transaction([&](LocalDatabase &tx) { forgetOn(tx, token); });
}

void discardSavedExcept(LocalDatabase &db, const QStringList &keepTokens)
{
    if (!hasUndoTables(db))
        return;
    // Each token is discarded in its own transaction. Discarding the last one drops the undo
    // tables, which is why discardSaved() looks for them again.
    for (const SqlRow &r : db.rawQuery(QStringLiteral("SELECT token FROM _undo_runs"))) {
        const QString token = r.toString("token");
        if (!keepTokens.contains(token))
            discardSaved(db, token);
    }
}

QStringList userDataFilePaths(const QString &yearDirectory)
{
    const QDir dir(yearDirectory);
    // An empty path is tested separately because QDir takes it as the current directory.
    if (yearDirectory.isEmpty() || !dir.exists())
        return {};
    static const QRegularExpression pattern(QStringLiteral("^data\\d+\\.db$"));
    QStringList out;
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)) {
        if (f.isSymLink() || !f.isFile())
            continue;
        // Compared in lower case: "data12.db" and "DATA12.DB" match, "data.db" and "data12.db-wal"
        // do not.
        if (pattern.match(f.fileName().toLower()).hasMatch())
            out.append(f.absoluteFilePath());
    }
    // Sorted as text, so data10.db comes before data2.db.
    std::sort(out.begin(), out.end());
    return out;
}

void undo(LocalDatabase &main, const QString &yearDirectory, const Run &run)
{
    for (const QString &path : userDataFilePaths(yearDirectory))
        withFile(path, [&](LocalDatabase &db) { restoreSaved(db, run.token); });
    // Reached when every file has been restored; an error above leaves the marker for the next
    // attempt, which passes over the files already done.
    confirm(main, run.subject);
}

QList<Run> recoverUnconfirmed(LocalDatabase &main, const QString &yearDirectory)
{
    QList<Run> runs;
    for (const Run &run : pendingRuns(main)) {
        if (runInProgress(yearDirectory, run.token))
            continue;
        // An error here ends the loop, and this run and those after it keep their markers.
        undo(main, yearDirectory, run);
        // A killed process did not run its RunLock destructor, so its lock file may still be lying
        // here.
        QFile::remove(RunLock::pathOf(yearDirectory, run.token));
        runs.append(run);
        AppLogger::instance().warning(run.note.isEmpty() ? QStringLiteral("Незавершённое изменение %1 отменено: значения "
                                                                          "восстановлены")
                                                               .arg(run.subject)
                                                         : run.note,
                                      kTag);
    }
    return runs;
}

YearSqliteDatabases openYearPairSettled(const QString &mainPath, const QString &userDataPath,
                                        YearPairConnections connections, YearPairJournal journal)
{
    YearSqliteDatabases pair = openYearPair(mainPath, userDataPath, connections, journal);
    try {
        // The lock files and user-data files are looked for in the directory that holds main.db.
        recoverUnconfirmed(*pair.main, QFileInfo(mainPath).absolutePath());
    } catch (const std::exception &e) {
        // Just the recovery is guarded: an error while opening the pair goes to the caller,
        // whereas after a failed recovery the pair is still returned.
        AppLogger::instance().error(QStringLiteral("Не удалось отменить незавершённое изменение значений года"), kTag,
                                    exceptionText(e));
    }
    return pair;
}

} // namespace userdataundo
