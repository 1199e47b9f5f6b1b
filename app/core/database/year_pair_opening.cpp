#include "core/database/year_pair_opening.h"

#include "core/database/sqlite_local_database_factory.h"
#include "core/database/user_form_data_database.h"

YearSqliteDatabases openYearPair(const QString &mainPath, const QString &userDataPath,
                                 YearPairConnections connections)
{
    const bool reuse = connections == YearPairConnections::reuseOpen;
    YearSqliteDatabases pair;
    pair.main = SqliteLocalDatabaseFactory(mainPath, SqliteLocalDatabaseFactory::currentVersion, reuse).open();
    try {
        pair.userFormData = openUserFormDataDatabase(userDataPath, reuse);
    } catch (...) {
        try {
            pair.main->close();
        } catch (...) {
            // The open failure is the one worth reporting.
        }
        throw;
    }
    return pair;
}
