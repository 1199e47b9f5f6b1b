/*
 * Opens the year of the active storage from settings alone and checks both the outcome and the
 * files on disk. An opened year is a pair, main.db and a data file whose number follows the report
 * level, in a directory named after the year under the storage root. A failure is sorted by
 * status, so the tests prepare one broken directory for each kind. Opened pairs are closed
 * explicitly before the files are checked.
 */
#include "client/local_year_opening.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Lists one storage and makes it the active one by the same path. Without a sub-report the annual
// level is meant, which uses data0.db; with 3 it is data3.db.
AppRuntimeConfig settingsFor(const QString &storageRoot, int year, std::optional<qint64> subReport = std::nullopt)
{
    AppRuntimeConfig settings = AppRuntimeConfig::defaults();
    settings.year = year;
    settings.databases = {{QStringLiteral("Основная база"), storageRoot}};
    settings.activeDatabasePath = storageRoot;
    settings.activeSubReportId = subReport;
    return settings;
}

} // namespace

TEST(LocalYearOpening, CreatesYearPairAtCurrentSchema)
{
    QTemporaryDir root;
    const QString storage = QDir(root.path()).filePath(QStringLiteral("database"));
    // The storage root has to exist beforehand: only the year directory below it is created by
    // opening, and a missing root is a failure of its own.
    ASSERT_TRUE(QDir().mkpath(storage));

    LocalYearOpening opening = openActiveStorageYear(root.path(), settingsFor(storage, 2026));
    // The status is asserted first because the optional pair is dereferenced below.
    ASSERT_EQ(opening.status, LocalYearOpening::Status::Opened) << opening.errorText.toStdString();
    ASSERT_TRUE(opening.databases.has_value());
    const SqlRows rows = opening.databases->main->rawQuery(QStringLiteral("PRAGMA user_version"));
    ASSERT_EQ(rows.size(), 1);
    // The schema number is kept in SQLite's user_version, which is 0 in a new file, so 25 shows
    // that the schema was brought up to date. This number has to follow when the schema version is
    // raised.
    EXPECT_EQ(rows.front().value(0).toInt(), 25);
    const SqlRows tables = opening.databases->userFormData->rawQuery(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('data', 'summary_data')"));
    EXPECT_EQ(tables.size(), 2);
    opening.databases->closeBoth();

    EXPECT_TRUE(QFile::exists(storage + QStringLiteral("/2026/main.db")));
    EXPECT_TRUE(QFile::exists(storage + QStringLiteral("/2026/data0.db")));
}

TEST(LocalYearOpening, ReportLevelOpensItsOwnUserDataFile)
{
    QTemporaryDir root;
    LocalYearOpening opening = openActiveStorageYear(root.path(), settingsFor(root.path(), 2025, 3));
    ASSERT_EQ(opening.status, LocalYearOpening::Status::Opened) << opening.errorText.toStdString();
    opening.databases->closeBoth();
    EXPECT_TRUE(QFile::exists(root.path() + QStringLiteral("/2025/data3.db")));
    // Opening a sub-report must not leave an annual data file behind as a side effect.
    EXPECT_FALSE(QFile::exists(root.path() + QStringLiteral("/2025/data0.db")));
}

TEST(LocalYearOpening, SortsFailures)
{
    QTemporaryDir root;

    // The storage root is gone.
    const QString missing = QDir(root.path()).filePath(QStringLiteral("gone"));
    LocalYearOpening gone = openActiveStorageYear(root.path(), settingsFor(missing, 2026));
    EXPECT_EQ(gone.status, LocalYearOpening::Status::RootMissing);
    // The result carries the path and the storage entry, enough for a caller to tell the user
    // which storage is gone.
    EXPECT_EQ(gone.root, missing);
    EXPECT_EQ(gone.entry.title, QStringLiteral("Основная база"));
    EXPECT_FALSE(QDir(missing).exists()) << "nothing is created for a missing root";

    // The year directory cannot be created: a file stands in its place.
    const QString blocked = QDir(root.path()).filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    {
        // The inner block closes the file before the year is opened, so the opening finds it
        // complete.
        QFile f(blocked + QStringLiteral("/2026"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(openActiveStorageYear(root.path(), settingsFor(blocked, 2026)).status,
              LocalYearOpening::Status::FileSystemError);

    // The files are there but main.db is not a database.
    const QString damaged = QDir(root.path()).filePath(QStringLiteral("damaged"));
    ASSERT_TRUE(QDir().mkpath(damaged + QStringLiteral("/2026")));
    {
        QFile f(damaged + QStringLiteral("/2026/main.db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes lack the header every SQLite database starts with, so the file exists but
        // cannot be read as one.
        f.write(QByteArray(4096, 'x'));
    }
    LocalYearOpening failed = openActiveStorageYear(root.path(), settingsFor(damaged, 2026));
    EXPECT_EQ(failed.status, LocalYearOpening::Status::OpenFailed);
    EXPECT_FALSE(failed.errorText.isEmpty());
    // A failed opening hands out no pair, not even a half-opened one.
    EXPECT_FALSE(failed.databases.has_value());
    // Nothing is made in a year that could not be opened.
    EXPECT_EQ(QDir(damaged + QStringLiteral("/2026")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("main.db")});
}
