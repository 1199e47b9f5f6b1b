#include "features/updates/data/content_sql_migration_runner.h"

#include "core/database/local_database.h"
#include "core/database/sqlite_local_database.h"
#include "core/utils/app_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace {

const QString kCreateTable = QStringLiteral("CREATE TABLE IF NOT EXISTS applied_content_migrations (\n"
                                            "  name TEXT NOT NULL PRIMARY KEY,\n"
                                            "  applied_at INTEGER NOT NULL\n"
                                            ")\n");

bool isBlankScript(const QString &text)
{
    return text.trimmed().isEmpty();
}

SqliteConnection &sqliteConnectionOf(LocalDatabase &db)
{
    SqliteConnection *connection = nullptr;
    if (auto *sqlite = dynamic_cast<SqliteLocalDatabase *>(&db))
        connection = sqlite->connection().get();
    if (!connection)
        throw AppError::state(QStringLiteral("Скрипты содержимого выполняются только на базе SQLite"));
    return *connection;
}

// A script from a pack may change the year's catalogue, nothing else: not
// another database file (ATTACH), not the connection's settings, and with a
// narrower reach not the tables closed to it.
struct MainDatabaseOnly {
    MainDatabaseOnly(SqliteConnection &connection, ContentSqlMigrationRunner::Reach reach) : connection(connection)
    {
        connection.setMainDatabaseOnly(true, reach == ContentSqlMigrationRunner::Reach::contentTables
                                                 ? ContentSqlMigrationRunner::closedTables()
                                                 : QStringList());
    }
    ~MainDatabaseOnly() { connection.setMainDatabaseOnly(false); }
    MainDatabaseOnly(const MainDatabaseOnly &) = delete;
    MainDatabaseOnly &operator=(const MainDatabaseOnly &) = delete;
    SqliteConnection &connection;
};

// The deadline covers the statements inside the transaction only: it is
// gone again before the transaction commits or rolls back.
struct WorkDeadline {
    WorkDeadline(SqliteConnection &connection, std::optional<std::chrono::milliseconds> limit) : connection(connection)
    {
        if (limit)
            connection.setWorkDeadline(std::chrono::steady_clock::now() + *limit);
    }
    ~WorkDeadline() { connection.setWorkDeadline(std::nullopt); }
    WorkDeadline(const WorkDeadline &) = delete;
    WorkDeadline &operator=(const WorkDeadline &) = delete;
    SqliteConnection &connection;
};

QString durationText(std::chrono::milliseconds limit)
{
    if (limit.count() % 1000 == 0)
        return QStringLiteral("%1 с").arg(limit.count() / 1000);
    return QStringLiteral("%1 мс").arg(limit.count());
}

// The cause's own words and statement stay in the detail, for the log.
AppError withCause(AppError error, const QString &name, const AppError &cause)
{
    QString detail = QStringLiteral("script ") + name + QStringLiteral(": ") + cause.fullText();
    if (!cause.detail().isEmpty())
        detail += QStringLiteral("; ") + cause.detail();
    error.setDetail(detail);
    return error;
}

// The engine's text stays in the log, never in the message: the script's
// name tells the caller which one to mend.
AppError refusedBy(const QString &name, const SqliteConnection::ScriptRefusal &refusal, const AppError &cause)
{
    using Reason = SqliteConnection::ScriptRefusal::Reason;
    QString message;
    switch (refusal.reason) {
    case Reason::closedTable:
        message = QStringLiteral("Скрипт «%1» отклонён: скриптам содержимого управляющего недоступна таблица «%2» "
                                 "(пользователи, их права и сессии, счётчики ключей, состояние сервера, версии пакета "
                                 "и учёт скриптов)")
                      .arg(name, refusal.table);
        break;
    case Reason::schemaObject:
        message = QStringLiteral("Скрипт «%1» отклонён: скрипты содержимого управляющего не создают и не удаляют "
                                 "триггеры и представления")
                      .arg(name);
        break;
    case Reason::engineTable:
        message = QStringLiteral("Скрипт «%1» отклонён: скриптам содержимого управляющего недоступна служебная таблица "
                                 "«%2» (она показывает соединение с базой, страницы файла или настройки)")
                      .arg(name, refusal.table);
        break;
    case Reason::engineFunction:
        message = QStringLiteral("Скрипт «%1» отклонён: скриптам содержимого управляющего недоступна функция «%2» "
                                 "(она обращается к памяти или расширениям программы)")
                      .arg(name, refusal.table);
        break;
    case Reason::closedDefinition:
        message = QStringLiteral("Скрипт «%1» отклонён: скрипты содержимого управляющего не переименовывают и не "
                                 "удаляют таблицы и столбцы, которые называет определение таблицы «%2» (её внешние "
                                 "ключи и триггеры)")
                      .arg(name, refusal.table);
        break;
    case Reason::laterExpression:
        message = QStringLiteral("Скрипт «%1» отклонён: скрипты содержимого управляющего не добавляют к таблице «%2» "
                                 "выражений, которые программа вычисляет позже (ограничения CHECK, вычисляемые "
                                 "столбцы, DEFAULT не из значения, индексы по выражениям и частичные индексы)")
                      .arg(name, refusal.table);
        break;
    case Reason::closedStatistics:
        message = QStringLiteral("Скрипт «%1» отклонён: скриптам содержимого управляющего недоступна статистика "
                                 "планировщика таблицы «%2»")
                      .arg(name, refusal.table);
        break;
    default:
        message = QStringLiteral("Скрипт «%1» отклонён: скрипт содержимого меняет только таблицы основной базы года "
                                 "(без ATTACH, PRAGMA, временных таблиц и своих транзакций)")
                      .arg(name);
        break;
    }
    return withCause(AppError::forbidden(message), name, cause);
}

// What a failure while a script ran tells the caller: the script's name and
// the reason, never a statement, the script's or the runner's own. A busy,
// full or broken database says nothing of the script and stays as it is
// (its answer shows the engine's code alone).
AppError scriptFailure(const QString &name, const AppError &e, const SqliteConnection &connection,
                       std::optional<std::chrono::milliseconds> timeLimit, bool confined)
{
    if (timeLimit && connection.workDeadlineReached())
        return withCause(ContentSqlMigrationRunner::timeLimitRefusal(name, *timeLimit), name, e);
    // A function the confinement refuses fails as a plain error of the
    // engine: the refusal it recorded tells it apart.
    const SqliteConnection::ScriptRefusal refusal =
        confined ? connection.lastScriptRefusal() : SqliteConnection::ScriptRefusal{};
    if (e.kind() == AppError::Kind::Forbidden || refusal.reason != SqliteConnection::ScriptRefusal::Reason::none)
        return refusedBy(name, refusal, e);
    // A constraint's message is already in our words, its statement in the detail.
    if (e.kind() == AppError::Kind::Conflict && e.detail().contains(QLatin1String("SQL: "))) {
        const QString reason = e.message().left(1).toLower() + e.message().mid(1);
        return withCause(AppError::conflict(QStringLiteral("скрипт «%1» не принят базой данных: %2").arg(name, reason)),
                         name, e);
    }
    if (e.detail().startsWith(QLatin1String("SQL: "))) {
        const int rc = SqliteConnection::resultCodeOf(e).value_or(0);
        switch (rc & 0xff) {
        case SQLITE_ERROR: // a syntax error, a missing table
        case SQLITE_ABORT:
        case SQLITE_SCHEMA:
        case SQLITE_TOOBIG:
        case SQLITE_MISMATCH:
        case SQLITE_RANGE:
            return withCause(AppError::invalidArgument(QStringLiteral("migrations"),
                                                       QStringLiteral("скрипт «%1» не принят базой данных (код %2)")
                                                           .arg(name)
                                                           .arg(rc)),
                             name, e);
        default:
            break;
        }
        return AppError(e);
    }
    // The access layer's own refusals (a parameter left without a value)
    // quote the statement: the caller gets the reason alone.
    if (e.kind() == AppError::Kind::InvalidArgument) {
        const QString reason = e.argumentName() == QLatin1String("args")
                                   ? QStringLiteral("параметры запроса («?», «:имя») в скрипте не получают значений")
                                   : QStringLiteral("оператор не выполняется");
        return withCause(AppError::invalidArgument(QStringLiteral("migrations"),
                                                   QStringLiteral("скрипт «%1» не принят базой данных: %2").arg(name, reason)),
                         name, e);
    }
    return AppError(e);
}

// Runs one script on the transaction's view; false when it was applied before.
bool applyOne(SqliteConnection &connection, LocalDatabase &tx, const QString &name, const QString &sql,
              ContentSqlMigrationRunner::Reach reach, qint64 appliedAt,
              std::optional<std::chrono::milliseconds> timeLimit)
{
    // Whether the failure is the script's own, under its confinement.
    bool confined = false;
    try {
        if (!tx.rawQuery(QStringLiteral("SELECT 1 AS ok FROM applied_content_migrations WHERE name = ?"), {name})
                 .isEmpty())
            return false;
        // A script of nothing but blanks and comments runs no statement.
        if (!isBlankScript(sql)) {
            const MainDatabaseOnly confinement(connection, reach);
            confined = true;
            tx.execute(sql);
            confined = false;
        }
        tx.execute(QStringLiteral("INSERT INTO applied_content_migrations (name, applied_at) VALUES (?, ?)"),
                   {name, appliedAt});
    } catch (const AppError &e) {
        throw scriptFailure(name, e, connection, timeLimit, confined);
    }
    return true;
}

// The applied names, in order; stops at the first failing script.
QStringList applyAll(LocalDatabase &db, std::vector<ContentSqlMigrationRunner::Script> scripts,
                     ContentSqlMigrationRunner::Reach reach, bool oneTransaction,
                     std::optional<std::chrono::milliseconds> timeLimit = std::nullopt,
                     const std::function<void(const QString &)> &beforeScript = {})
{
    SqliteConnection &connection = sqliteConnectionOf(db);
    db.execute(kCreateTable);
    std::sort(scripts.begin(), scripts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const qint64 appliedAt = QDateTime::currentMSecsSinceEpoch();
    QStringList applied;
    if (oneTransaction) {
        db.transaction([&](LocalDatabase &tx) {
            const WorkDeadline deadline(connection, timeLimit);
            for (const auto &[name, sql] : scripts) {
                if (beforeScript)
                    beforeScript(name);
                if (applyOne(connection, tx, name, sql, reach, appliedAt, timeLimit))
                    applied << name;
            }
        });
        return applied;
    }
    for (const auto &[name, sql] : scripts)
        if (db.transaction([&](LocalDatabase &tx) { return applyOne(connection, tx, name, sql, reach, appliedAt, timeLimit); }))
            applied << name;
    return applied;
}

} // namespace

const QStringList &ContentSqlMigrationRunner::closedTables()
{
    static const QStringList tables{
        QStringLiteral("users"),           QStringLiteral("user_administration"), QStringLiteral("user_summary_reports"),
        QStringLiteral("user_sessions"),   QStringLiteral("user_settings"),       QStringLiteral("refresh_tokens"),
        QStringLiteral("_schema_meta"),    QStringLiteral("applied_content_migrations"),
        // An AUTOINCREMENT counter at its end refuses every later insert
        // of its table: the logins' tokens, new users.
        QStringLiteral("sqlite_sequence"),
        // The service manager's password digest.
        QStringLiteral("server_state"),
    };
    return tables;
}

QStringList ContentSqlMigrationRunner::applyScripts(LocalDatabase &mainDatabase, std::vector<Script> scripts,
                                                    Reach reach, std::optional<std::chrono::milliseconds> timeLimit,
                                                    const std::function<void(const QString &name)> &beforeScript) const
{
    return applyAll(mainDatabase, std::move(scripts), reach, true, timeLimit, beforeScript);
}

AppError ContentSqlMigrationRunner::timeLimitRefusal(const QString &name, std::chrono::milliseconds limit)
{
    return AppError(QStringLiteral("Скрипт «%1» отклонён: скрипты содержимого одного запроса выполняются не дольше %2, "
                                   "запрос не применён")
                        .arg(name, durationText(limit)),
                    AppError::Kind::InvalidArgument);
}

void ContentSqlMigrationRunner::applyMigrationsDirectory(const QString &mainDatabasePath, const QString &directory) const
{
    if (!QFileInfo(directory).isDir())
        return;
    std::vector<Script> scripts;
    const QFileInfoList files = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo &file : files) {
        if (file.suffix().toLower() != QLatin1String("sql"))
            continue;
        QFile f(file.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly))
            throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(f.fileName(), f.errorString()));
        const QByteArray bytes = f.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes);
        if (utf8.hasError())
            throw AppError::invalidArgument(QStringLiteral("file"), QStringLiteral("скрипт не в кодировке UTF-8"),
                                            file.fileName());
        scripts.emplace_back(file.fileName(), text);
    }
    // A connection of its own, no schema work: the program's connection to
    // the file is closed while this runs.
    SqliteOpenOptions options;
    auto db = SqliteLocalDatabase::open(mainDatabasePath, options);
    try {
        applyAll(*db, std::move(scripts), Reach::wholeDatabase, false);
    } catch (...) {
        db->close();
        throw;
    }
    db->close();
}
