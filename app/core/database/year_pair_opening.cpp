#include "core/database/year_pair_opening.h"

#include "core/database/sqlite_local_database_factory.h"
#include "core/database/user_form_data_database.h"

#include <QFileInfo>

#include <exception>
#include <future>

namespace {

std::shared_ptr<LocalDatabase> openMainDatabase(const QString &mainPath, bool reuse, bool walAtOpen)
{
    SqliteLocalDatabaseFactory factory(mainPath, SqliteLocalDatabaseFactory::currentVersion, reuse);
    if (!walAtOpen)
        factory.keepingJournalMode();
    return factory.open();
}

} // namespace

YearSqliteDatabases openYearPair(const QString &mainPath, const QString &userDataPath,
                                 YearPairConnections connections, YearPairJournal journal)
{
    const bool reuse = connections == YearPairConnections::reuseOpen;
    const bool walAtOpen = journal == YearPairJournal::walAtOpen;
    // A year whose main.db cannot be opened must not gain a new user-data
    // file: when there is none yet beside an existing main.db, main.db is
    // opened first and the file made only once it opened.
    if (QFileInfo::exists(mainPath) && !QFileInfo::exists(userDataPath)) {
        YearSqliteDatabases pair;
        pair.main = openMainDatabase(mainPath, reuse, walAtOpen);
        try {
            pair.userFormData = openUserFormDataDatabase(userDataPath, reuse, walAtOpen);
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
        std::async(std::launch::async, [userDataPath, reuse, walAtOpen] { return openUserFormDataDatabase(userDataPath, reuse, walAtOpen); });
    YearSqliteDatabases pair;
    std::exception_ptr mainFailure;
    try {
        pair.main = openMainDatabase(mainPath, reuse, walAtOpen);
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
