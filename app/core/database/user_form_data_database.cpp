#include "core/database/user_form_data_database.h"

#include "core/database/sqlite_local_database.h"

namespace {

// Files of earlier versions kept the summary report's organisation under
// the name hospital_id.
void migrateSummaryDataRenameHospitalToReportId(LocalDatabase &database)
{
    bool hasHospital = false;
    bool hasReport = false;
    for (const SqlRow &row : database.rawQuery(QStringLiteral("PRAGMA table_info('summary_data')"))) {
        const QString name = row.toString("name");
        hasHospital = hasHospital || name == QLatin1String("hospital_id");
        hasReport = hasReport || name == QLatin1String("report_id");
    }
    if (hasHospital && !hasReport)
        database.execute(QStringLiteral("ALTER TABLE summary_data RENAME COLUMN hospital_id TO report_id"));
}

} // namespace

void ensureUserFormDataSchema(LocalDatabase &database)
{
    database.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"data\" ("
        "hospital_id INTEGER NOT NULL, "
        "year INTEGER NOT NULL, "
        "table_id INTEGER NOT NULL, "
        "\"column\" INTEGER NOT NULL, "
        "\"row\" INTEGER NOT NULL, "
        "data REAL NOT NULL, "
        "PRIMARY KEY (hospital_id, year, table_id, \"column\", \"row\"))"));
    database.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"summary_data\" ("
        "summary_report_id INTEGER NOT NULL, "
        "report_id INTEGER NOT NULL, "
        "year INTEGER NOT NULL, "
        "table_id INTEGER NOT NULL, "
        "\"column\" INTEGER NOT NULL, "
        "\"row\" INTEGER NOT NULL, "
        "data REAL NOT NULL, "
        "PRIMARY KEY (summary_report_id, report_id, year, table_id, \"column\", \"row\"))"));
    migrateSummaryDataRenameHospitalToReportId(database);
}

std::shared_ptr<LocalDatabase> openUserFormDataDatabase(const QString &path, bool singleInstance, bool walAtOpen)
{
    SqliteOpenOptions options;
    options.version = 1;
    options.singleInstance = singleInstance;
    // The same waiting as the main database: the server runs callers of one
    // year in parallel, each with connections of its own to these files, and
    // a write of one must make the others wait, not fail with "database is
    // locked".
    options.onConfigure = [walAtOpen](LocalDatabase &db) {
        db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        db.execute(QStringLiteral("PRAGMA busy_timeout = 8000"));
        if (walAtOpen)
            db.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    };
    options.onOpen = [](LocalDatabase &db) { ensureUserFormDataSchema(db); };
    return SqliteLocalDatabase::open(path, options);
}
