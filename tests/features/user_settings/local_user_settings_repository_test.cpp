/*
 * Checks the local store of interface preferences, which has two places to keep them. Calls with a
 * user id work on that user's row in the year database, and calls without one work on the settings
 * file under the application root. The file also supplies the starting values for a user who has
 * no row yet. SetUp() prepares both sides: a file holding zoom 1.5 with unfrozen headers, and a
 * user without a row.
 */
#include "features/user_settings/data/local_user_settings_repository.h"

#include "core/database/local_database.h"
#include "support/fixture_year.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An empty optional means that the preference is not set, which differs from false or a default
// zoom.
UserUiConfig prefs(std::optional<double> zoom, std::optional<bool> freeze)
{
    UserUiConfig c;
    c.worksheetZoom = zoom;
    c.worksheetFreezeHeaders = freeze;
    return c;
}

class UserSettingsLocalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        appRoot = QDir(dir.path()).filePath("app");
        QDir().mkpath(appRoot);
        year.emplace(FixtureYear::createEmpty(QDir(dir.path()).filePath("year")));
        // Inserted with plain SQL, so the user exists but has no settings row, which the
        // first-load test depends on.
        userId = year->main().rawInsert("INSERT INTO users (login, user_type) VALUES ('anna', 'user')");
        AppRuntimeConfig config = loadOrCreateAppRuntimeConfig(appRoot);
        AppRuntimeConfigChanges changes;
        changes.userUi = prefs(1.5, false);
        // Stored next to the preferences so that a later test can see that saving preferences
        // leaves other settings alone.
        changes.recentAppUserLogins = QStringList{"anna"};
        saveAppRuntimeConfig(appRoot, config.copyWith(changes));
    }

    // Reads the raw text past the repository, so the tests can tell a missing row (nullopt) from a
    // row holding an empty object.
    std::optional<QString> storedRow()
    {
        const SqlRows rows = year->main().rawQuery("SELECT ui_json FROM user_settings WHERE user_id = ?", {userId});
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first().toString("ui_json");
    }

    // Declared before the year, so the folder is deleted only after the year opened inside it has
    // been destroyed.
    QTemporaryDir dir;
    QString appRoot;
    std::optional<FixtureYear> year;
    qint64 userId = 0;
};

} // namespace

TEST_F(UserSettingsLocalTest, FirstLoadOfAUserCopiesTheFilePreferencesIntoItsRow)
{
    LocalUserSettingsRepository repo(year->main(), appRoot);
    EXPECT_FALSE(storedRow());
    EXPECT_EQ(repo.load(userId), prefs(1.5, false));
    EXPECT_EQ(storedRow(), QStringLiteral(R"({"worksheetZoom":1.5,"worksheetFreezeHeaders":false})"));

    // From now on the row counts, not the file.
    AppRuntimeConfigChanges changes;
    // Both values now differ from the row, so the load below would show 3.0 if it still looked at
    // the file.
    changes.userUi = prefs(3.0, true);
    saveAppRuntimeConfig(appRoot, loadOrCreateAppRuntimeConfig(appRoot).copyWith(changes));
    EXPECT_EQ(repo.load(userId), prefs(1.5, false));
}

TEST_F(UserSettingsLocalTest, UnreadableRowsReadAsNoPreferenceAndStay)
{
    LocalUserSettingsRepository repo(year->main(), appRoot);
    // Text that is not JSON, a blank string, and valid JSON that is an array instead of an object.
    for (const QString &stored : {QStringLiteral("not json"), QStringLiteral("   "), QStringLiteral("[1]")}) {
        year->main().execute("INSERT OR REPLACE INTO user_settings (user_id, ui_json, updated_at) VALUES (?, ?, ?)",
                             {userId, stored, "2026-01-01T00:00:00.000Z"});
        EXPECT_EQ(repo.load(userId), UserUiConfig()) << stored.toStdString();
        // Loading must not repair or replace the bad row, nor fill it from the file.
        EXPECT_EQ(storedRow(), stored);
    }
    // Here the object is readable but its values are not right, and each is judged by itself: zoom
    // 9 is brought down to the limit of 4.0, while the text "yes" is not a boolean and counts as
    // not set.
    year->main().execute("UPDATE user_settings SET ui_json = ? WHERE user_id = ?",
                         {R"({"worksheetZoom":9,"worksheetFreezeHeaders":"yes"})", userId});
    EXPECT_EQ(repo.load(userId), prefs(4.0, std::nullopt));
}

TEST_F(UserSettingsLocalTest, SavingForAUserWritesItsRow)
{
    LocalUserSettingsRepository repo(year->main(), appRoot);
    repo.save(prefs(0.75, true), userId);
    EXPECT_EQ(storedRow(), QStringLiteral(R"({"worksheetZoom":0.75,"worksheetFreezeHeaders":true})"));
    // Saving with nothing set keeps the row and empties it to {}. The row still exists, so the
    // file's preferences are not copied in again.
    repo.save(UserUiConfig(), userId);
    EXPECT_EQ(storedRow(), QStringLiteral("{}"));
    const SqlRows rows = year->main().rawQuery("SELECT COUNT(*) AS n, MAX(updated_at) AS t FROM user_settings");
    // Two saves leave one row: the second replaced the first.
    EXPECT_EQ(rows.first().toInt("n"), 1);
    // The time must be UTC with exactly three digits of milliseconds. At this fixed width,
    // comparing the texts also orders them by time.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")
                    .match(rows.first().toString("t"))
                    .hasMatch());
    // The file is not touched by a user's save.
    EXPECT_EQ(repo.load(), prefs(1.5, false));
}

// Without a user id both load and save go to the file. The other settings in it must survive the
// save, and no user row may appear.
TEST_F(UserSettingsLocalTest, ServiceManagerUsesTheSettingsFile)
{
    LocalUserSettingsRepository repo(year->main(), appRoot);
    EXPECT_EQ(repo.load(), prefs(1.5, false));
    repo.save(prefs(2.0, true));
    const AppRuntimeConfig after = loadOrCreateAppRuntimeConfig(appRoot);
    EXPECT_EQ(after.userUi, prefs(2.0, true));
    EXPECT_EQ(after.recentAppUserLogins, QStringList{"anna"});

    // Preferences with nothing set leave the file's preferences as they were.
    repo.save(UserUiConfig());
    EXPECT_EQ(repo.load(), prefs(2.0, true));
    EXPECT_FALSE(storedRow());
}

// With an empty root there is no file to use: the manager loads nothing and a save is quietly
// dropped. A user's first load still creates a row, and it is {} because there was nothing to
// copy.
TEST_F(UserSettingsLocalTest, WithoutApplicationRootTheManagerHasNoPreferences)
{
    LocalUserSettingsRepository repo(year->main(), QString());
    EXPECT_EQ(repo.load(), UserUiConfig());
    EXPECT_NO_THROW(repo.save(prefs(2.0, true)));
    EXPECT_EQ(repo.load(userId), UserUiConfig());
    EXPECT_EQ(storedRow(), QStringLiteral("{}"));
}
