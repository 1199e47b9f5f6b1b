#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class AppError;
class LocalDatabase;

// Applies a year pack's content SQL scripts at most once per main database,
// recording each applied script's name in applied_content_migrations.
// Statements are separated by SQLite itself, so a ";" inside a literal, a
// comment or a trigger body stays where it is. A script reaches the main
// database only (no ATTACH, PRAGMA, temporary objects or transaction
// control); a refused statement fails with AppError::Kind::Forbidden.
class ContentSqlMigrationRunner {
public:
    using Script = std::pair<QString, QString>; // name, SQL text

    // How far the scripts of one call reach besides that.
    enum class Reach {
        // Every table of the main database.
        wholeDatabase,
        // The year's content only: never the users, their rights, sessions
        // and tokens, the keys' counters, the server's own state, nor the
        // stored versions and the runner's own record (closedTables()), nor
        // what their definitions name or the planner's statistics of them;
        // no triggers, views, CHECK constraints, generated columns, DEFAULT
        // expressions, expression or partial indexes, which would run later
        // with no such limit; and none of the engine's tables and functions
        // that show the process or the connection.
        contentTables,
    };
    // The tables closed to Reach::contentTables.
    static const QStringList &closedTables();

    // The ".sql" files of the folder (not its sub-folders), by base name in
    // code-unit order, on a connection of its own to the given file, each
    // script with its record in a transaction of its own: a failing script
    // leaves nothing of itself behind and runs again from its start next
    // time, the ones before it stay applied. A missing folder does nothing;
    // a file that is not UTF-8 fails before the database is opened.
    void applyMigrationsDirectory(const QString &mainDatabasePath, const QString &directory) const;
    // The scripts sent in one request, on an open main database, all in one
    // transaction: any failure leaves none of them applied. The names
    // applied by this call, in the order applied. With a time limit, the
    // database work inside the transaction is cut off once it has run that
    // long, and the request is refused as a whole. A script the database
    // refuses fails with its name and the reason, never its SQL (that stays
    // in the error's detail). beforeScript hears each script's name, in the
    // order run, inside the transaction and before the script is looked up.
    QStringList applyScripts(LocalDatabase &mainDatabase, std::vector<Script> scripts,
                             Reach reach = Reach::wholeDatabase,
                             std::optional<std::chrono::milliseconds> timeLimit = std::nullopt,
                             const std::function<void(const QString &name)> &beforeScript = {}) const;

    // The refusal of a request whose database work ran past its time limit,
    // naming the script it was cut in.
    static AppError timeLimitRefusal(const QString &name, std::chrono::milliseconds limit);
};
