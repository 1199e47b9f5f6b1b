/*
 * Moves a year's two databases into and out of write-ahead logging and closes them, skipping a
 * database that is null.
 */
#include "core/database/year_sqlite_databases.h"

void YearSqliteDatabases::checkpointThenClose(LocalDatabase &database)
{
    if (database.isOpen()) {
        try {
            database.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            database.execute(QStringLiteral("PRAGMA journal_mode = DELETE"));
        } catch (...) {
            // Another connection may still hold the file; closing matters more.
        }
    }
    database.close();
}

void YearSqliteDatabases::switchToWriteAheadLog()
{
    // A database already closed is passed over.
    for (const std::shared_ptr<LocalDatabase> &database : {main, userFormData}) {
        if (database && database->isOpen())
            database->execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    }
}

void YearSqliteDatabases::closeBoth()
{
    if (userFormData)
        checkpointThenClose(*userFormData);
    if (main)
        checkpointThenClose(*main);
}

void YearSqliteDatabases::closeKeepingJournal()
{
    if (userFormData)
        userFormData->close();
    if (main)
        main->close();
}
