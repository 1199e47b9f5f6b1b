#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class LocalDatabase;

// Applies a year pack's content SQL scripts at most once per main database,
// recording each applied script's name in applied_content_migrations. Each
// script runs with its record in one transaction: a failing script leaves
// nothing of itself behind and runs again from its start next time.
// Statements are separated by SQLite itself, so a ";" inside a literal, a
// comment or a trigger body stays where it is.
class ContentSqlMigrationRunner {
public:
    using Script = std::pair<QString, QString>; // name, SQL text

    // The ".sql" files of the folder (not its sub-folders), by base name in
    // code-unit order, on a connection of its own to the given file. A
    // missing folder does nothing; a file that is not UTF-8 fails before the
    // database is opened.
    void applyMigrationsDirectory(const QString &mainDatabasePath, const QString &directory) const;
    // The scripts on an open main database; the names applied by this call,
    // in the order applied.
    QStringList applyScripts(LocalDatabase &mainDatabase, std::vector<Script> scripts) const;
};
