#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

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
        // and tokens, nor the stored versions and the runner's own record
        // (closedTables()); no triggers or views, which would run later
        // with no such limit.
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
    // applied by this call, in the order applied.
    QStringList applyScripts(LocalDatabase &mainDatabase, std::vector<Script> scripts,
                             Reach reach = Reach::wholeDatabase) const;
};
