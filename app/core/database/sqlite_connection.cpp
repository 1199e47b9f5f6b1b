/*
 * Opens SQLite databases, runs statements on them and can confine a script to the main database.
 * An open passes the process-wide registry and a lock per file, then sets up the connection and
 * its schema version. Statements are prepared through a cache, bound, stepped and reset by a
 * guard, and engine failures become AppError. Under confinement the authorizer refuses actions
 * while a statement is prepared and notes changes of schema or statistics, which the schema watch
 * looks at once stepAll has finished the statement. The handle is opened without SQLite's own
 * mutex, so one thread at a time may use a connection.
 */
#include "core/database/sqlite_connection.h"

#include "core/database/script_schema_watch.h"
#include "core/database/sqlite_local_database.h"
#include "core/utils/app_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A statement cache this large covers every repository's statements; past it
// the cache starts afresh instead of tracking use.
constexpr int maxCachedStatements = 200;

// SQLite binds a null pointer as NULL. An empty string is therefore bound through this address,
// which keeps it an empty text.
const char16_t emptyText16[] = u"";

// Guards the registry and the table of open turns. close() takes this mutex while it holds the
// connection's own, so code that holds this one must not wait for a connection's mutex.
std::mutex &registryMutex()
{
    static std::mutex m;
    return m;
}

// Maps a registryKey to the shared connection of that file. The pointers are weak, so the registry
// keeps no connection alive, and an entry may have expired by the time it is looked up.
QHash<QString, std::weak_ptr<SqliteConnection>> &registry()
{
    static QHash<QString, std::weak_ptr<SqliteConnection>> r;
    return r;
}

// One lock per file for the opens of that file.
QHash<QString, std::shared_ptr<std::mutex>> &openTurns()
{
    // Entries stay for the life of the process. An open copies the shared pointer and then locks
    // the mutex outside the registry lock.
    static QHash<QString, std::shared_ptr<std::mutex>> turns;
    return turns;
}

// How long open() goes on trying a busy file. The time runs from the moment it gets its turn, and
// it is looked at only after a failed attempt.
constexpr std::chrono::seconds kBusyOpenPatience{10};

// Gives different spellings of one path the same key: "data/../a.db" and "a.db" both become the
// absolute path of a.db. The in-memory name and the empty name stay as they are, because making
// them absolute would turn them into ordinary file paths.
QString registryKey(const QString &path)
{
    if (path == QLatin1String(":memory:") || path.isEmpty())
        return path;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void ensureEngine()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_initialize(); });
}

AppError::Kind kindOf(int rc);

// What the user reads when a database file cannot be opened: the file first,
// then the reason in words; SQLite's own text goes to the log.
AppError openFailure(const QString &path, int rc, const AppError &cause)
{
    QString message;
    // Extended result codes keep the primary code in their low byte, so the mask lets one case
    // cover a whole family: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        message = QStringLiteral("Файл %1 повреждён или не является базой данных программы").arg(path);
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        message = QStringLiteral("База данных %1 занята: её держит другая копия программы или другой процесс. "
                                 "Закройте её и повторите")
                      .arg(path);
        break;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
        message = QStringLiteral("Файл %1 не открывается: нет доступа к файлу или к его папке").arg(path);
        break;
    case SQLITE_FULL:
        message = QStringLiteral("База данных %1 не записывается: на диске нет места").arg(path);
        break;
    default:
        message = QStringLiteral("Не удалось открыть базу данных %1").arg(path);
        break;
    }
    // The kind of the cause is kept because open() decides by it whether to try again.
    AppError error(message, cause.kind());
    error.setDetail(cause.detail().isEmpty() ? cause.fullText() : cause.fullText() + QStringLiteral("; ") + cause.detail());
    return error;
}

AppError::Kind kindOf(int rc)
{
    // Busy and locked become Unavailable, the one kind that open() retries. A refusal by the
    // authorizer arrives as SQLITE_AUTH and becomes Forbidden.
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        return AppError::Kind::Conflict;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return AppError::Kind::Unavailable;
    case SQLITE_AUTH:
        return AppError::Kind::Forbidden;
    default:
        return AppError::Kind::Io;
    }
}

// What a refused write means for the user, by the constraint that refused it.
QString constraintText(int extendedCode)
{
    // Needs the extended code. The primary code SQLITE_CONSTRAINT matches none of the named cases
    // and gives the general text.
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return QStringLiteral("Запись с таким значением уже есть");
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return QStringLiteral("Связанная запись не найдена или ещё используется");
    case SQLITE_CONSTRAINT_NOTNULL:
        return QStringLiteral("Не заполнено обязательное значение");
    case SQLITE_CONSTRAINT_CHECK:
        return QStringLiteral("Значение не допускается правилами данных");
    default:
        return QStringLiteral("Запись нарушает ограничение данных");
    }
}

// Tells whether anything is left to run. The text must end in a zero unit; a null pointer counts
// as blank. Semicolons count as blank too, so "SELECT 1; ;" is one statement, but a trailing
// comment does not, so "SELECT 1; -- x" is treated as several.
bool isBlank(const char16_t *text)
{
    for (; text && *text; ++text) {
        const char16_t c = *text;
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u';')
            return false;
    }
    return true;
}

// Returns a cached statement to its resting state on every way out, exceptions included. Without
// the reset a half-read query would keep its read transaction open, and without the clearing the
// statement would keep pointers to argument texts that were bound without a copy.
struct ResetGuard {
    sqlite3_stmt *stmt;
    ~ResetGuard()
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

// How many virtual machine steps a statement takes between two looks at
// the work deadline: the look costs a clock read, the steps microseconds.
constexpr int kDeadlineCheckSteps = 1000;

// The engine's eponymous tables that show more than the database's own
// rows: the connection's statements and their texts, the raw pages of the
// file (tables closed to a script included), and every pragma as a table.
bool isEngineTable(const char *name)
{
    if (!name)
        return false;
    const QString lower = QString::fromUtf8(name).toLower();
    return lower == QLatin1String("sqlite_stmt") || lower == QLatin1String("sqlite_dbpage")
        || lower == QLatin1String("dbstat") || lower.startsWith(QLatin1String("pragma_"));
}

// Functions that reach into the process: an extension to load, the address
// of a tokenizer (and, given one, a tokenizer to install from it).
bool isEngineFunction(const char *name)
{
    if (!name)
        return false;
    const QString lower = QString::fromUtf8(name).toLower();
    return lower == QLatin1String("fts3_tokenizer") || lower == QLatin1String("load_extension");
}

bool isSequenceTable(const char *name)
{
    return name && QString::fromUtf8(name).compare(QLatin1String("sqlite_sequence"), Qt::CaseInsensitive) == 0;
}

bool isTempSchemaTable(const char *name)
{
    return name && QString::fromUtf8(name).compare(QLatin1String("sqlite_temp_master"), Qt::CaseInsensitive) == 0;
}

// The planner's statistics: the table ANALYZE writes, and the one of the
// samples in builds that keep them.
bool isStatisticsTable(const char *name)
{
    return name && QString::fromUtf8(name).startsWith(QLatin1String("sqlite_stat"), Qt::CaseInsensitive);
}

// A null name matches nothing, not even another null. Case is ignored for ASCII letters only, as
// the engine does it.
bool sameName(const char *name, const char *other)
{
    return name && other && sqlite3_stricmp(name, other) == 0;
}

} // namespace

// The state of one confinement. The authorizer holds a raw pointer to it, so it may be replaced
// only after the authorizer has been taken off the connection, as setMainDatabaseOnly does. The
// refusal lasts as long as the object, while the notes about the current statement are cleared by
// beginStatement.
struct SqliteConnection::Confinement {
    QSet<QString> closedTables; // lower case
    ScriptRefusal refusal;
    // With closed tables: what the statements may not change although the
    // engine would let them.
    std::optional<ScriptSchemaWatch> watch;
    // Switched off when the confinement ends. The object itself stays, so that its refusal can
    // still be read.
    bool active = false;
    // The watch's own statements run unchecked.
    bool inspecting = false;
    // Of the statement being prepared or run:
    // it drops or alters an open table: the engine's own statements that
    // follow in it keep that table's counter in sqlite_sequence, closed or not;
    bool keepsCounter = false;
    // the table it alters, once that is allowed: what follows in the
    // statement is the engine's own work of the change (it rewrites the
    // schema texts of the temp database as well, which no script may reach,
    // and checks an added column's constraints through pragma_quick_check);
    QString alteredTable;
    // it changes the schema, or the planner's statistics.
    bool schemaChanged = false;
    bool statisticsWritten = false;

    int deny(ScriptRefusal::Reason reason, const char *table = nullptr)
    {
        return deny(reason, table ? QString::fromUtf8(table) : QString());
    }
    // Records only the first refusal of the confinement, so a later one does not hide the original
    // cause. SQLITE_DENY makes the preparation fail with SQLITE_AUTH.
    int deny(ScriptRefusal::Reason reason, const QString &table)
    {
        if (refusal.reason == ScriptRefusal::Reason::none) {
            refusal.reason = reason;
            refusal.table = table;
        }
        return SQLITE_DENY;
    }
    bool closed(const char *table) const { return table && closedTables.contains(QString::fromUtf8(table).toLower()); }
    // The engine's check of a column just added, as it runs the check:
    // pragma_quick_check over the altered table, and that pragma itself.
    bool checksAddedColumn(int action, const char *arg1, const char *arg2, const char *schema) const
    {
        if (alteredTable.isEmpty() || !sameName(schema, "main"))
            return false;
        if (action == SQLITE_READ)
            return sameName(arg1, "pragma_quick_check");
        return action == SQLITE_PRAGMA && sameName(arg1, "quick_check") && arg2
            && ScriptSchemaWatch::foldedName(QString::fromUtf8(arg2)) == alteredTable;
    }
};

// openOnce passes the registry key here, not the path as the caller wrote it. close() relies on
// that when it looks up its own entry by _path.
SqliteConnection::SqliteConnection(QString path) : _path(std::move(path)) {}

// The cached statements go first, then the handle. The registry is not touched: a weak pointer
// left there has expired, open() passes over it, and a later registration replaces it.
SqliteConnection::~SqliteConnection()
{
    if (_db) {
        finalizeAll();
        sqlite3_close_v2(_db);
        _db = nullptr;
    }
}

// Hands out the registered connection when a single instance is asked for and an open one exists.
// Otherwise it opens the file, waiting for its turn and trying again while the file is busy.
std::shared_ptr<SqliteConnection> SqliteConnection::open(const QString &path, const SqliteOpenOptions &options)
{
    ensureEngine();
    const QString key = registryKey(path);
    if (options.singleInstance && key != QLatin1String(":memory:")) {
        std::lock_guard lock(registryMutex());
        // Turning the weak pointer into a shared one first keeps the connection alive through the
        // check and the return. A connection that was closed but is still held by someone is not
        // handed out.
        if (auto existing = registry().value(key).lock(); existing && existing->isOpen())
            return existing;
    }

    // Opens of one file within the process take turns: two first opens of a
    // new file would otherwise both switch its journal mode and build its
    // schema against each other's locks. A file another process holds may
    // still be busy for a moment; such an open is tried again.
    std::shared_ptr<std::mutex> turn;
    {
        // The registry lock covers only the search for the file's turn. Held during the open
        // itself, it would make opens of different files wait for each other.
        std::lock_guard lock(registryMutex());
        auto &slot = openTurns()[key];
        if (!slot)
            slot = std::make_shared<std::mutex>();
        turn = slot;
    }
    std::lock_guard turnLock(*turn);
    const auto giveUp = std::chrono::steady_clock::now() + kBusyOpenPatience;
    for (int attempt = 0;; ++attempt) {
        try {
            return openOnce(path, key, options);
        } catch (const AppError &e) {
            // Only a busy or locked file is worth another attempt; other errors leave at once.
            // Each attempt starts with a new connection, so onConfigure, the version callbacks and
            // onOpen may run more than once for one call and have to bear that.
            if (e.kind() != AppError::Kind::Unavailable || std::chrono::steady_clock::now() >= giveUp)
                throw;
        }
        // The pause doubles from 20 ms and is capped: 20, 40, 80, 160, then 250 ms, because 20 <<
        // 4 would give 320.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(20 << std::min(attempt, 4), 250)));
    }
}

// Makes one attempt: opens the handle, runs onConfigure, brings the version up to date, runs
// onOpen and registers the connection last. When a step throws, the connection is closed before
// the error leaves.
std::shared_ptr<SqliteConnection> SqliteConnection::openOnce(const QString &path, const QString &key,
                                                             const SqliteOpenOptions &options)
{
    std::shared_ptr<SqliteConnection> connection(new SqliteConnection(key));
    const QByteArray fileName = path.isEmpty() ? QByteArray() : path.toUtf8();
    const int rc = sqlite3_open_v2(fileName.constData(), &connection->_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the error text and has to be
        // closed. Without a handle only the general text of the code is available.
        const QString reason = connection->_db ? QString::fromUtf8(sqlite3_errmsg(connection->_db))
                                               : QString::fromUtf8(sqlite3_errstr(rc));
        if (connection->_db)
            sqlite3_close_v2(connection->_db);
        connection->_db = nullptr;
        throw openFailure(path, rc, AppError(reason, kindOf(rc)));
    }
    // From here on results may be extended codes, which is why primary codes are compared after
    // masking with 0xff. SQLITE_ROW and SQLITE_DONE are not affected.
    sqlite3_extended_result_codes(connection->_db, 1);

    try {
        SqliteLocalDatabase root(connection, true);
        if (options.onConfigure)
            options.onConfigure(root);
        if (options.version) {
            const int wanted = *options.version;
            const int stored = int(root.rawQuery(QStringLiteral("PRAGMA user_version")).value(0).value(0).toLongLong());
            if (stored != wanted) {
                root.runTransactionWith("BEGIN EXCLUSIVE", [&](LocalDatabase &tx) {
                    // Another process may have built or upgraded the file
                    // between the first read and the exclusive lock.
                    const int stored = int(tx.rawQuery(QStringLiteral("PRAGMA user_version")).value(0).value(0).toLongLong());
                    if (stored == wanted)
                        return;
                    // A new file reports version 0. With 5 wanted, a stored 0 runs onCreate, 3
                    // runs onUpgrade from 3 to 5, and both end at 5 even if the callback is not
                    // set; a stored 7 runs onDowngrade and is not overwritten here. The version is
                    // written in the same transaction as the callback's changes.
                    if (stored == 0) {
                        if (options.onCreate)
                            options.onCreate(tx, wanted);
                    } else if (stored < wanted) {
                        if (options.onUpgrade)
                            options.onUpgrade(tx, stored, wanted);
                    } else if (options.onDowngrade) {
                        options.onDowngrade(tx, stored, wanted);
                    }
                    // A file written by a later program keeps its version.
                    if (stored < wanted)
                        tx.execute(QStringLiteral("PRAGMA user_version = %1").arg(wanted));
                });
            }
        }
        if (options.onOpen)
            options.onOpen(root);
    } catch (const AppError &e) {
        // Read before close(), which gives up the handle and the engine's last result code with
        // it.
        const int rc = connection->_db ? sqlite3_extended_errcode(connection->_db) : SQLITE_ERROR;
        connection->close();
        // A failure of our own (a migration's message) speaks for itself.
        if ((rc & 0xff) == SQLITE_OK || (rc & 0xff) == SQLITE_ROW || (rc & 0xff) == SQLITE_DONE)
            throw;
        throw openFailure(path, rc, e);
    } catch (...) {
        connection->close();
        throw;
    }

    // Registered only after all callbacks have succeeded, so that another caller cannot be given a
    // connection whose schema is still being built. _shared tells close() that there is an entry
    // to remove.
    if (options.singleInstance && key != QLatin1String(":memory:")) {
        std::lock_guard lock(registryMutex());
        connection->_shared = true;
        registry().insert(key, connection);
    }
    return connection;
}

// Closes the registered connection of the file, if there is one, and then removes the file with
// its companions. Connections opened outside the registry are not known here and are not closed.
void SqliteConnection::deleteDatabase(const QString &path)
{
    const QString key = registryKey(path);
    std::shared_ptr<SqliteConnection> shared;
    {
        std::lock_guard lock(registryMutex());
        // The entry is taken out first, so a new open cannot pick up the connection about to be
        // closed. The registry lock ends before the connection's mutex is taken, because close()
        // locks the two in the opposite order.
        shared = registry().take(key).lock();
    }
    if (shared) {
        std::lock_guard lock(shared->mutex());
        shared->close();
    }
    // The write-ahead log and the journal must go with the database: left behind, they could be
    // applied to a new file of the same name. Absent files are skipped, and the first one that
    // cannot be removed stops the deletion with an error.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        QFile file(path + suffix);
        if (file.exists() && !file.remove())
            throw AppError::io(QStringLiteral("Не удалось удалить %1: %2").arg(file.fileName(), file.errorString()));
    }
}

bool SqliteConnection::isOpen() const
{
    return _db != nullptr;
}

// Does nothing on a connection already closed. sqlite3_close refuses while a statement or a backup
// is still open, so the cached statements are finalized first. If it still refuses, _db and the
// registry entry stay and the connection remains open.
void SqliteConnection::close()
{
    std::lock_guard lock(_mutex);
    if (!_db)
        return;
    finalizeAll();
    const int rc = sqlite3_close(_db);
    if (rc != SQLITE_OK) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(_db));
        throw AppError(QStringLiteral("Не удалось закрыть базу данных %1: %2").arg(_path, reason), kindOf(rc));
    }
    _db = nullptr;
    if (_shared) {
        std::lock_guard lock(registryMutex());
        auto it = registry().find(_path);
        // By now another connection may be registered under the same path. The entry is erased
        // only if it is this connection's own or has expired.
        if (it != registry().end() && (it->expired() || it->lock().get() == this))
            registry().erase(it);
        _shared = false;
    }
}

// Pointers handed out by prepareCached are dead after this, so none of them may be in use when it
// runs.
void SqliteConnection::finalizeAll()
{
    for (sqlite3_stmt *stmt : std::as_const(_cache))
        sqlite3_finalize(stmt);
    _cache.clear();
}

// Throws in each case. It has to be called straight after the failing call, since the message and
// the extended code are those of the connection's latest error.
void SqliteConnection::fail(int rc, const QString &sql) const
{
    const QString reason = _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    // The statement goes to the detail, for the log only: an answer of the
    // server never shows it. Its arguments are not named: they may carry
    // secrets.
    const QString engineText = QStringLiteral("Ошибка SQLite (код %1): %2").arg(rc).arg(reason);
    if ((rc & 0xff) == SQLITE_CONSTRAINT) {
        // The engine's text names tables and columns in English: the user
        // reads what went wrong in our words, the log keeps the engine's.
        AppError error(constraintText(_db ? sqlite3_extended_errcode(_db) : rc), AppError::Kind::Conflict);
        error.setDetail(engineText + QStringLiteral("; SQL: ") + sql.simplified());
        throw error;
    }
    // resultCodeOf reads the number back out of this message, so the "(код 5)" form must stay in
    // step with its pattern.
    AppError error(engineText, kindOf(rc));
    error.setDetail(QStringLiteral("SQL: ") + sql.simplified());
    throw error;
}

// Returns the statement for the text, null when there is nothing to run, or the marker -1 when
// more than one statement follows. The marker is not a real pointer and must not reach SQLite. The
// cache owns the statement, so callers reset it but do not finalize it. The key is the exact text:
// a difference of one space makes another entry.
sqlite3_stmt *SqliteConnection::prepareCached(const QString &sql)
{
    if (!_db)
        throw AppError::state(QStringLiteral("База данных закрыта: %1").arg(_path));
    // A cached statement may be prepared again inside its step (the
    // confinement expires every statement), so each run is a new one.
    beginStatement();
    if (auto it = _cache.constFind(sql); it != _cache.constEnd())
        return *it;
    sqlite3_stmt *stmt = nullptr;
    const void *tail = nullptr;
    const int rc = sqlite3_prepare16_v3(_db, sql.utf16(), int(sql.size() * sizeof(char16_t)), SQLITE_PREPARE_PERSISTENT,
                                        &stmt, &tail);
    if (rc != SQLITE_OK)
        fail(rc, sql);
    if (!stmt)
        return nullptr; // blank text or a comment only
    // The tail points behind the first statement: for "DELETE FROM a; DELETE FROM b" it is "
    // DELETE FROM b". The prepared first statement is dropped without having run, and the text is
    // not cached.
    if (!isBlank(static_cast<const char16_t *>(tail))) {
        sqlite3_finalize(stmt);
        return reinterpret_cast<sqlite3_stmt *>(-1);
    }
    // The cache is emptied before the new statement goes in, so that the statement returned below
    // survives.
    if (_cache.size() >= maxCachedStatements)
        finalizeAll();
    _cache.insert(sql, stmt);
    return stmt;
}

// Binds the arguments in order; SQLite numbers parameters from 1, so args[0] goes to index 1. The
// count is compared first because SQLite would silently run with an unbound parameter as NULL. The
// caller must keep args alive until the statement is reset, since texts and blobs are bound by
// address.
void SqliteConnection::bindAll(sqlite3_stmt *stmt, const QVariantList &args, const QString &sql)
{
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != args.size()) {
        throw AppError::invalidArgument(QStringLiteral("args"),
                                        QStringLiteral("Число аргументов не совпадает с числом параметров (%1) запроса %2")
                                            .arg(expected)
                                            .arg(sql.simplified()),
                                        QString::number(args.size()));
    }
    for (int i = 0; i < args.size(); ++i) {
        const QVariant &v = args[i];
        const int index = i + 1;
        int rc = SQLITE_OK;
        switch (v.metaType().id()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(stmt, index);
            break;
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt, index, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, v.toDouble());
            break;
        case QMetaType::QString: {
            // The list outlives the step, so the text is bound without a copy.
            const QString &s = *static_cast<const QString *>(v.constData());
            // A null QString also lands here and is stored as an empty text. To store NULL, the
            // caller passes an invalid QVariant. The length below is in bytes: "abc" gives 6.
            const void *data = s.isEmpty() ? static_cast<const void *>(emptyText16) : static_cast<const void *>(s.constData());
            rc = sqlite3_bind_text16(stmt, index, data, int(s.size() * sizeof(char16_t)), SQLITE_STATIC);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray &b = *static_cast<const QByteArray *>(v.constData());
            // The empty literal has the same purpose as emptyText16: an empty array stays a blob
            // of length zero and does not become NULL.
            rc = sqlite3_bind_blob(stmt, index, b.isEmpty() ? "" : b.constData(), int(b.size()), SQLITE_STATIC);
            break;
        }
        default: {
            if (v.isNull()) {
                rc = sqlite3_bind_null(stmt, index);
                break;
            }
            // Other types are stored by their text form. The string lives only in this block, so
            // SQLITE_TRANSIENT makes SQLite take a copy, unlike the cases above.
            const QString s = v.toString();
            rc = sqlite3_bind_text16(stmt, index, s.isEmpty() ? static_cast<const void *>(emptyText16) : static_cast<const void *>(s.constData()),
                                     int(s.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            fail(rc, sql);
    }
}

// Steps the statement to its end in one of three ways: without rows it discards what comes, with
// rows alone it collects the whole result, and with a chunk callback it hands rows over in
// portions. A chunk callback needs rows to be given as well. On an error the statement is left as
// it is, and the caller's guard or catch block cleans it up.
void SqliteConnection::stepAll(sqlite3_stmt *stmt, const QString &sql, SqlRows *rows,
                               const std::function<void(const SqlRows &)> *chunk, qsizetype chunkSize)
{
    std::shared_ptr<SqlResultData> data;
    int columnCount = 0;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) {
            // The confinement check comes before the last portion is delivered, so a statement
            // that changed something closed throws without handing it over. Earlier portions have
            // already gone out.
            afterConfinedStatement(sql);
            if (chunk && !rows->isEmpty())
                (*chunk)(*rows);
            return;
        }
        if (rc != SQLITE_ROW)
            fail(rc, sql);
        if (!rows)
            continue;
        // A full portion is handed over only when another row arrives. With a chunk size of 100,
        // 250 rows come as 100, 100 and 50, and 200 rows as 100 and 100 with no empty portion
        // after them.
        if (chunk && rows->size() >= chunkSize) {
            (*chunk)(*rows);
            rows->clear();
            // The next portion gets a store of its own, so rows the callback has kept stay valid
            // and the values of past portions can be freed.
            data.reset();
        }
        if (!data) {
            columnCount = sqlite3_column_count(stmt);
            data = std::make_shared<SqlResultData>();
            data->columns.reserve(columnCount);
            for (int c = 0; c < columnCount; ++c)
                data->columns.append(QString::fromUtf16(static_cast<const char16_t *>(sqlite3_column_name16(stmt, c))));
        }
        QVariantList &values = data->values;
        // A row remembers an offset and not an address, because the list may move as it grows.
        // With four columns the third row starts at offset 8.
        const qsizetype offset = values.size();
        for (int c = 0; c < columnCount; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                values.emplace_back(qint64(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                values.emplace_back(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT: {
                const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(stmt, c));
                // The size is asked for after the text, because the text call may convert the
                // value to UTF-16 and change its length. Eight bytes make four code units.
                const int bytes = sqlite3_column_bytes16(stmt, c);
                values.emplace_back(QString::fromUtf16(text, bytes / int(sizeof(char16_t))));
                break;
            }
            case SQLITE_BLOB: {
                const void *blob = sqlite3_column_blob(stmt, c);
                const int bytes = sqlite3_column_bytes(stmt, c);
                // Copied, because SQLite's buffer is valid only until the next step.
                values.emplace_back(QByteArray(static_cast<const char *>(blob), bytes));
                break;
            }
            default:
                values.emplace_back();
                break;
            }
        }
        rows->append(SqlRow(data, offset));
    }
}

// SQLite calls this for each action it meets while preparing a statement, including when it
// prepares a cached one again. What arg1 and arg2 mean depends on the action. The order of the
// tests matters: the exemptions for the engine's own work come before the refusals that would
// otherwise hit them.
int SqliteConnection::authorizeConfined(void *data, int action, const char *arg1, const char *arg2, const char *schema,
                                        const char *)
{
    using Reason = ScriptRefusal::Reason;
    auto &confinement = *static_cast<Confinement *>(data);
    if (confinement.inspecting)
        return SQLITE_OK;
    if (confinement.checksAddedColumn(action, arg1, arg2, schema))
        return SQLITE_OK;
    // Refused with or without closed tables. SQLITE_TRANSACTION stands for BEGIN, COMMIT and
    // ROLLBACK, so a confined script can neither start nor end a transaction.
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
        return confinement.deny(Reason::outsideMainDatabase);
    default:
        break;
    }
    // Has to stand before the database test below, which refuses anything in "temp".
    if (!confinement.alteredTable.isEmpty() && sameName(schema, "temp")
        && (action == SQLITE_READ || action == SQLITE_UPDATE) && isTempSchemaTable(arg1))
        return SQLITE_OK;
    // An ALTER TABLE names its database first; its last argument is the
    // column a DROP COLUMN drops, whatever that column is called.
    const char *database = action == SQLITE_ALTER_TABLE ? arg1 : schema;
    // Some actions, such as a function call, name no database and go on to the tests below.
    if (database && std::strcmp(database, "main") != 0)
        return confinement.deny(Reason::outsideMainDatabase);
    // Without closed tables the main database is open as a whole. Only the altered table is noted,
    // so that the engine's follow-up work for an ALTER TABLE passes the two exemptions above.
    if (confinement.closedTables.isEmpty()) {
        if (action == SQLITE_ALTER_TABLE && arg2)
            confinement.alteredTable = ScriptSchemaWatch::foldedName(QString::fromUtf8(arg2));
        return SQLITE_OK;
    }
    // A trigger or a view keeps its SQL in the schema, where later statements on the connection
    // may run it, so creating one is refused whichever table it is for.
    switch (action) {
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_VIEW:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        return confinement.deny(Reason::schemaObject);
    case SQLITE_FUNCTION:
        if (isEngineFunction(arg2))
            return confinement.deny(Reason::engineFunction, arg2);
        break;
    // For these actions arg1 is the table; for the index and ALTER TABLE actions further down it
    // is arg2.
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_TABLE:
    case SQLITE_DROP_TABLE:
    case SQLITE_ANALYZE:
        if (isEngineTable(arg1))
            return confinement.deny(Reason::engineTable, arg1);
        if (confinement.closed(arg1)) {
            // No script can make a table of that name: this is the engine
            // making it for a table's first AUTOINCREMENT key.
            const bool engineMakesCounters = action == SQLITE_CREATE_TABLE && isSequenceTable(arg1);
            // Covers the engine's upkeep of the counter row after an allowed drop or alteration.
            // SQLITE_INSERT is left out, so an insert into a closed sqlite_sequence is still
            // refused.
            const bool engineKeepsCounter = confinement.keepsCounter && isSequenceTable(arg1)
                && (action == SQLITE_READ || action == SQLITE_UPDATE || action == SQLITE_DELETE);
            if (!engineMakesCounters && !engineKeepsCounter)
                return confinement.deny(Reason::closedTable, arg1);
        }
        if (action == SQLITE_DROP_TABLE && confinement.watch) {
            // The table to be dropped is open itself, but a closed table's definition refers to
            // it. The refusal names that closed table.
            if (const QString closer = confinement.watch->closedTableNaming(arg1); !closer.isEmpty())
                return confinement.deny(Reason::closedDefinition, closer);
        }
        // Set only after the drop has passed the tests above; the engine's deletion from
        // sqlite_sequence is reported later in the same statement.
        if (action == SQLITE_DROP_TABLE)
            confinement.keepsCounter = true;
        if (action == SQLITE_CREATE_TABLE || action == SQLITE_DROP_TABLE)
            confinement.schemaChanged = true;
        // Apart from ANALYZE this leaves inserting, updating, deleting and dropping on a
        // statistics table; reading one sets nothing.
        if (action == SQLITE_ANALYZE
            || (action != SQLITE_READ && action != SQLITE_CREATE_TABLE && isStatisticsTable(arg1)))
            confinement.statisticsWritten = true;
        break;
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_ALTER_TABLE:
        if (confinement.closed(arg2))
            return confinement.deny(Reason::closedTable, arg2);
        if (action == SQLITE_ALTER_TABLE && confinement.watch) {
            if (const QString closer = confinement.watch->closedTableNaming(arg2, schema); !closer.isEmpty())
                return confinement.deny(Reason::closedDefinition, closer);
        }
        // From here to the end of the statement the exemptions for the engine's own work apply, so
        // these notes are taken only after the refusals. The name is folded because
        // checksAddedColumn compares it with a folded one.
        if (action == SQLITE_ALTER_TABLE) {
            confinement.keepsCounter = true;
            if (arg2)
                confinement.alteredTable = ScriptSchemaWatch::foldedName(QString::fromUtf8(arg2));
        }
        confinement.schemaChanged = true;
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

// Must run before each preparation. Otherwise an exemption earned by one ALTER TABLE would still
// hold for the next statement of the script. The recorded refusal is left alone.
void SqliteConnection::beginStatement()
{
    if (_confinement) {
        _confinement->keepsCounter = false;
        _confinement->alteredTable.clear();
        _confinement->schemaChanged = false;
        _confinement->statisticsWritten = false;
    }
}

// Called when a statement has run to its end, so the change has already been made when this
// throws. Nothing is undone here; rolling back is left to the caller. Statements that changed
// neither schema nor statistics return at once, which spares them the reading of the schema.
void SqliteConnection::afterConfinedStatement(const QString &sql)
{
    if (!_confinement || !_confinement->active || !_confinement->watch
        || (!_confinement->schemaChanged && !_confinement->statisticsWritten))
        return;
    Confinement &confinement = *_confinement;
    // Taken and cleared together, so one change is inspected once, even when the check throws.
    const bool schemaChanged = std::exchange(confinement.schemaChanged, false);
    const bool statisticsWritten = std::exchange(confinement.statisticsWritten, false);
    confinement.inspecting = true;
    ScriptSchemaWatch::Finding finding;
    try {
        finding = confinement.watch->check(schemaChanged, statisticsWritten);
    } catch (...) {
        // Left set, this flag would let the script's following statements pass the authorizer
        // unchecked.
        confinement.inspecting = false;
        throw;
    }
    confinement.inspecting = false;
    using Breach = ScriptSchemaWatch::Breach;
    using Reason = ScriptRefusal::Reason;
    switch (finding.breach) {
    case Breach::none:
        return;
    case Breach::closedDefinition:
        // Called only to record the refusal; the result code has no use here, as the statement is
        // already done.
        confinement.deny(Reason::closedDefinition, finding.table);
        break;
    case Breach::laterExpression:
        confinement.deny(Reason::laterExpression, finding.table);
        break;
    case Breach::closedStatistics:
        confinement.deny(Reason::closedStatistics, finding.table);
        break;
    }
    AppError error = AppError::forbidden(QStringLiteral("Скрипт изменил то, что ему недоступно"));
    error.setDetail(QStringLiteral("SQL: ") + sql.simplified());
    throw error;
}

// Runs the watch's statements outside the cache. prepareCached would clear the notes about the
// script's statement, and a full cache would be emptied while that statement is still being
// stepped. Only the first statement of the text runs.
void SqliteConnection::inspectRows(const char *sql, const QStringList &args,
                                   const std::function<void(sqlite3_stmt *)> &onRow)
{
    const QString text = QString::fromUtf8(sql);
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(_db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, text);
    // Finalizes on every way out, also when onRow throws.
    struct Finalize {
        sqlite3_stmt *stmt;
        ~Finalize() { sqlite3_finalize(stmt); }
    } finalize{stmt};
    // Must live until the loop ends, because bindAll binds the texts without copying them.
    QVariantList values;
    for (const QString &arg : args)
        values << arg;
    bindAll(stmt, values, text);
    for (;;) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW)
            fail(rc, text);
        onRow(stmt);
    }
}

// Called by SQLite from within a running statement. A result other than 0 interrupts it, and the
// step then fails with SQLITE_INTERRUPT; _deadlineReached lets that be told from another
// interruption.
int SqliteConnection::checkDeadline(void *data)
{
    auto &connection = *static_cast<SqliteConnection *>(data);
    if (std::chrono::steady_clock::now() < connection._deadline)
        return 0;
    connection._deadlineReached = true;
    return 1;
}

void SqliteConnection::setWorkDeadline(std::optional<std::chrono::steady_clock::time_point> deadline)
{
    std::lock_guard lock(_mutex);
    if (!deadline) {
        if (_db)
            sqlite3_progress_handler(_db, 0, nullptr, nullptr);
        // Whether it was reached stays readable until the next deadline.
        return;
    }
    // The deadline is a point in time and not an allowance per statement: all statements run until
    // it is replaced or removed share it. It is set before the handler that reads it is installed.
    _deadline = *deadline;
    _deadlineReached = false;
    if (_db)
        sqlite3_progress_handler(_db, kDeadlineCheckSteps, checkDeadline, this);
}

// Turning the confinement on builds a new state, which also forgets the previous refusal. With an
// empty list of closed tables no watch is made, and the authorizer keeps only to the main
// database.
void SqliteConnection::setMainDatabaseOnly(bool on, const QStringList &closedTables)
{
    std::lock_guard lock(_mutex);
    if (!on) {
        if (_db)
            sqlite3_set_authorizer(_db, nullptr, nullptr);
        // The refusal stays readable until the next confinement.
        if (_confinement)
            _confinement->active = false;
        return;
    }
    // The old authorizer goes first for two reasons: its pointer leads into the state replaced
    // below, and the new watch has to read the schema without being checked.
    if (_db)
        sqlite3_set_authorizer(_db, nullptr, nullptr);
    auto confinement = std::make_unique<Confinement>();
    for (const QString &table : closedTables)
        confinement->closedTables.insert(table.toLower());
    // What the closed tables' definitions name cannot change while the
    // confinement holds: it is read once, before the first statement.
    if (_db && !confinement->closedTables.isEmpty())
        confinement->watch.emplace([this](const char *sql, const QStringList &args,
                                          const std::function<void(sqlite3_stmt *)> &onRow) { inspectRows(sql, args, onRow); },
                                   confinement->closedTables);
    _confinement = std::move(confinement);
    _confinement->active = true;
    // Setting an authorizer makes SQLite prepare existing statements again before they run, so
    // statements cached before the confinement are checked as well.
    if (_db)
        sqlite3_set_authorizer(_db, authorizeConfined, _confinement.get());
}

// Takes the engine's code out of a message made by fail(): "Ошибка SQLite (код 5): database is
// locked" gives 5. Constraint failures and failed opens carry other messages and give nothing. The
// number may be an extended code, such as 517.
std::optional<int> SqliteConnection::resultCodeOf(const AppError &error)
{
    static const QRegularExpression code(QStringLiteral("\\(код (\\d+)\\)"));
    const QRegularExpressionMatch m = code.match(error.message());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

SqliteConnection::ScriptRefusal SqliteConnection::lastScriptRefusal() const
{
    return _confinement ? _confinement->refusal : ScriptRefusal{};
}

// Prepares and runs one statement after another, because a later one may need a table that an
// earlier one creates. It opens no transaction of its own: when the third statement fails, the
// first two stay in effect unless the caller rolls back. These statements are not cached, so each
// is finalized here.
void SqliteConnection::runScript(const QString &sql)
{
    const char16_t *cursor = reinterpret_cast<const char16_t *>(sql.utf16());
    const char16_t *end = cursor + sql.size();
    while (cursor < end && !isBlank(cursor)) {
        sqlite3_stmt *stmt = nullptr;
        const void *tail = nullptr;
        beginStatement();
        const int rc = sqlite3_prepare16_v2(_db, cursor, int((end - cursor) * sizeof(char16_t)), &stmt, &tail);
        if (rc != SQLITE_OK)
            fail(rc, sql);
        if (!stmt)
            break;
        try {
            stepAll(stmt, sql, nullptr);
        } catch (...) {
            sqlite3_finalize(stmt);
            throw;
        }
        sqlite3_finalize(stmt);
        // The tail points into the same buffer as cursor, so the loop goes on right behind the
        // statement just run.
        cursor = static_cast<const char16_t *>(tail);
    }
}

// Turns the marker for several statements into an error with the caller's text, so its callers
// have only null left to handle.
sqlite3_stmt *SqliteConnection::prepareSingle(const QString &sql, const QString &severalStatements)
{
    sqlite3_stmt *stmt = prepareCached(sql);
    if (stmt == reinterpret_cast<sqlite3_stmt *>(-1))
        throw AppError::invalidArgument(QStringLiteral("sql"), severalStatements, sql.simplified());
    return stmt;
}

// Runs one statement with arguments, or a text of several without. Arguments are refused for
// several statements, as nothing tells which of them they belong to. A blank text does nothing,
// and its arguments are then not looked at.
void SqliteConnection::execute(const QString &sql, const QVariantList &args)
{
    sqlite3_stmt *stmt = prepareCached(sql);
    if (!stmt)
        return;
    if (stmt == reinterpret_cast<sqlite3_stmt *>(-1)) {
        if (!args.isEmpty())
            throw AppError::invalidArgument(QStringLiteral("args"),
                                            QStringLiteral("Аргументы допустимы только для одного оператора"),
                                            sql.simplified());
        runScript(sql);
        return;
    }
    // Stands before the binding, so that a failure halfway through the arguments also clears those
    // already bound.
    ResetGuard guard{stmt};
    bindAll(stmt, args, sql);
    stepAll(stmt, sql, nullptr);
}

SqlRows SqliteConnection::query(const QString &sql, const QVariantList &args)
{
    sqlite3_stmt *stmt = prepareSingle(sql, QStringLiteral("Запрос должен быть одним оператором"));
    if (!stmt)
        return {};
    ResetGuard guard{stmt};
    bindAll(stmt, args, sql);
    SqlRows rows;
    stepAll(stmt, sql, &rows);
    // The rows hold copies of the values, so they stay valid after the guard has reset the
    // statement.
    return rows;
}

// The statement is in the middle of its run while onChunk is called. The callback must not run the
// same text on this connection, since the cache would hand out this very statement. A chunk size
// below 1 counts as 1.
void SqliteConnection::queryChunks(const QString &sql, const QVariantList &args, qsizetype chunkSize,
                                   const std::function<void(const SqlRows &)> &onChunk)
{
    sqlite3_stmt *stmt = prepareSingle(sql, QStringLiteral("Запрос должен быть одним оператором"));
    if (!stmt)
        return;
    ResetGuard guard{stmt};
    bindAll(stmt, args, sql);
    SqlRows rows;
    stepAll(stmt, sql, &rows, &onChunk, std::max<qsizetype>(1, chunkSize));
}

// Reads rows without building a QVariant per value. One buffer serves all rows and is overwritten
// by the next, so onRow has to copy what it wants to keep.
void SqliteConnection::queryNumbers(const QString &sql, const QVariantList &args,
                                    const std::function<void(const SqlNumber *values, int count)> &onRow)
{
    sqlite3_stmt *stmt = prepareSingle(sql, QStringLiteral("Запрос должен быть одним оператором"));
    if (!stmt)
        return;
    ResetGuard guard{stmt};
    bindAll(stmt, args, sql);
    const int columnCount = sqlite3_column_count(stmt);
    std::vector<SqlNumber> numbers(static_cast<size_t>(columnCount));
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW)
            fail(rc, sql);
        for (int c = 0; c < columnCount; ++c) {
            // Only the field that belongs to the type is written. After a row with the integer 5,
            // a null in the same column still has 5 in integer, so a reader must look at type
            // first.
            SqlNumber &n = numbers[size_t(c)];
            // The column's value is looked up once and read as it is, where
            // each column call would look it up again (unprotected, which is
            // safe: one thread at a time uses the connection).
            sqlite3_value *value = sqlite3_column_value(stmt, c);
            switch (sqlite3_value_type(value)) {
            case SQLITE_INTEGER:
                n.type = SqlNumber::Type::integer;
                n.integer = sqlite3_value_int64(value);
                break;
            case SQLITE_FLOAT:
                n.type = SqlNumber::Type::real;
                n.real = sqlite3_value_double(value);
                break;
            case SQLITE_NULL:
                n.type = SqlNumber::Type::null;
                break;
            default:
                n.type = SqlNumber::Type::other;
                // The blob call hands a text's bytes as they are stored, with
                // no conversion; the size is taken after it, as SQLite asks.
                if (const void *bytes = sqlite3_value_blob(value))
                    n.bytes = std::string_view(static_cast<const char *>(bytes), size_t(sqlite3_value_bytes(value)));
                else
                    n.bytes = {};
                break;
            }
        }
        onRow(numbers.data(), columnCount);
    }
}

// The id is that of the connection's latest successful insert. If this statement inserted nothing,
// as INSERT OR IGNORE may, an earlier id comes back.
qint64 SqliteConnection::insert(const QString &sql, const QVariantList &args)
{
    execute(sql, args);
    return sqlite3_last_insert_rowid(_db);
}

// Counts the rows of the latest INSERT, UPDATE or DELETE, without those changed by triggers. A
// statement of another kind leaves the earlier count in place.
qint64 SqliteConnection::update(const QString &sql, const QVariantList &args)
{
    execute(sql, args);
    return sqlite3_changes64(_db);
}

// Runs one prepared statement for each list and adds up the changed rows: runs that change 1, 0
// and 2 rows give 3. It opens no transaction, so lists before a failing one stay written unless
// the caller rolls back.
qint64 SqliteConnection::batch(const QString &sql, const QList<QVariantList> &argLists)
{
    sqlite3_stmt *stmt = prepareSingle(sql, QStringLiteral("Пакет должен быть одним оператором"));
    if (!stmt)
        return 0;
    qint64 changed = 0;
    for (const QVariantList &args : argLists) {
        // Made anew for each list, because SQLite refuses to bind to a statement that has been
        // stepped and not reset.
        ResetGuard guard{stmt};
        bindAll(stmt, args, sql);
        stepAll(stmt, sql, nullptr);
        changed += sqlite3_changes64(_db);
    }
    return changed;
}

// Asks next to fill the buffer for each run until it returns false; what it wrote in that last
// call is not used. Values must be null, integer or real. A failure leaves the rows already
// written, as in batch.
qint64 SqliteConnection::batchNumbers(const QString &sql, int count, const std::function<bool(SqlNumber *values)> &next)
{
    sqlite3_stmt *stmt = prepareSingle(sql, QStringLiteral("Пакет должен быть одним оператором"));
    if (!stmt)
        return 0;
    if (count != sqlite3_bind_parameter_count(stmt))
        throw AppError::invalidArgument(QStringLiteral("count"), QStringLiteral("Число значений не совпадает с числом параметров"),
                                        sql.simplified());
    std::vector<SqlNumber> values(size_t(std::max(count, 0)));
    qint64 changed = 0;
    ResetGuard guard{stmt};
    for (;;) {
        // A value the caller leaves alone binds as null, not as the row before.
        std::fill(values.begin(), values.end(), SqlNumber{});
        if (!next(values.data()))
            break;
        for (int i = 0; i < count; ++i) {
            const SqlNumber &v = values[size_t(i)];
            int rc = SQLITE_OK;
            switch (v.type) {
            case SqlNumber::Type::null:
                rc = sqlite3_bind_null(stmt, i + 1);
                break;
            case SqlNumber::Type::integer:
                rc = sqlite3_bind_int64(stmt, i + 1, v.integer);
                break;
            case SqlNumber::Type::real:
                rc = sqlite3_bind_double(stmt, i + 1, v.real);
                break;
            case SqlNumber::Type::other:
                throw AppError::invalidArgument(QStringLiteral("values"), QStringLiteral("Значение не является числом"),
                                                sql.simplified());
            }
            if (rc != SQLITE_OK)
                fail(rc, sql);
        }
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail(rc, sql);
        // A statement that yields rows, such as one with RETURNING, is run to its end here and its
        // rows are dropped.
        if (rc == SQLITE_ROW)
            stepAll(stmt, sql, nullptr);
        // Needed before the next binding. The bindings themselves are not cleared, as the next run
        // replaces each of them.
        sqlite3_reset(stmt);
        changed += sqlite3_changes64(_db);
    }
    return changed;
}

// Copies the open database into a new file and refuses a target that exists, so nothing is
// overwritten. The connection's mutex is held throughout.
void SqliteConnection::backupTo(const QString &targetPath)
{
    std::lock_guard lock(_mutex);
    if (!_db)
        throw AppError::state(QStringLiteral("База данных закрыта: %1").arg(_path));
    if (QFileInfo::exists(targetPath))
        throw AppError::state(QStringLiteral("Файл уже существует: %1").arg(targetPath));
    sqlite3 *target = nullptr;
    int rc = sqlite3_open_v2(targetPath.toUtf8().constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    QString reason;
    if (rc == SQLITE_OK) {
        sqlite3_backup *backup = sqlite3_backup_init(target, "main", _db, "main");
        if (!backup) {
            // SQLite reports a failed start of a backup on the target connection, not on the
            // source.
            rc = sqlite3_errcode(target);
            reason = QString::fromUtf8(sqlite3_errmsg(target));
        } else {
            // -1 copies all remaining pages in one call. Success is SQLITE_DONE here and SQLITE_OK
            // from the finish, so after a complete copy the finish has the last word, and
            // otherwise the step's own code is kept.
            rc = sqlite3_backup_step(backup, -1);
            const int finishRc = sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE)
                rc = finishRc;
            if (rc != SQLITE_OK)
                reason = QString::fromUtf8(sqlite3_errstr(rc));
        }
    } else {
        reason = target ? QString::fromUtf8(sqlite3_errmsg(target)) : QString::fromUtf8(sqlite3_errstr(rc));
    }
    // Closed before the removal below, since Windows does not let an open file be deleted.
    if (target)
        sqlite3_close_v2(target);
    if (rc != SQLITE_OK) {
        // Removes the incomplete copy, which would otherwise also make the next attempt stop at
        // the check for an existing file.
        for (const QString &suffix : {QString(), QStringLiteral("-journal")})
            QFile::remove(targetPath + suffix);
        throw AppError(QStringLiteral("Не удалось скопировать базу данных в %1: %2").arg(targetPath, reason), kindOf(rc));
    }
}
