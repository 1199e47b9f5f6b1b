#include "core/database/year_pair_opening.h"

#include "core/database/sqlite_local_database_factory.h"
#include "core/database/user_form_data_database.h"

#include <QFileInfo>

#include <exception>
#include <future>

YearSqliteDatabases openYearPair(const QString &mainPath, const QString &userDataPath,
                                 YearPairConnections connections)
{
    const bool reuse = connections == YearPairConnections::reuseOpen;
    // A year whose main.db cannot be opened must not gain a new user-data
    // file: when there is none yet beside an existing main.db, main.db is
    // opened first and the file made only once it opened.
    if (QFileInfo::exists(mainPath) && !QFileInfo::exists(userDataPath)) {
        YearSqliteDatabases pair;
        pair.main = SqliteLocalDatabaseFactory(mainPath, SqliteLocalDatabaseFactory::currentVersion, reuse).open();
        try {
            pair.userFormData = openUserFormDataDatabase(userDataPath, reuse);
        } catch (...) {
            try {
                pair.main->close();
            } catch (...) {
            }
            throw;
        }
        return pair;
    }
    // The two files are opened side by side: each open may switch its file's
    // journal mode and wait for the disk to sync it, and the program's start
    // waits for both.
    std::future<std::shared_ptr<LocalDatabase>> userData =
        std::async(std::launch::async, [userDataPath, reuse] { return openUserFormDataDatabase(userDataPath, reuse); });
    YearSqliteDatabases pair;
    std::exception_ptr mainFailure;
    try {
        pair.main = SqliteLocalDatabaseFactory(mainPath, SqliteLocalDatabaseFactory::currentVersion, reuse).open();
    } catch (...) {
        mainFailure = std::current_exception();
    }
    std::exception_ptr userDataFailure;
    try {
        pair.userFormData = userData.get();
    } catch (...) {
        userDataFailure = std::current_exception();
    }
    if (!mainFailure && !userDataFailure)
        return pair;
    // Whichever opened is closed again; a failure of main.db is the one
    // reported when both fail.
    try {
        if (pair.userFormData)
            pair.userFormData->close();
        if (pair.main)
            pair.main->close();
    } catch (...) {
        // The open failure is the one worth reporting.
    }
    std::rethrow_exception(mainFailure ? mainFailure : userDataFailure);
}
