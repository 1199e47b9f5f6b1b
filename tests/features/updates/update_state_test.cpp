/*
 * Checks how update bookkeeping is laid out on disk and kept between runs, working in a temporary
 * folder that the fixture makes for the running test. Path building comes first, then the cleaning
 * of temporary folders, then the JSON state file, which is written by hand, loaded, saved and
 * compared as raw bytes. The last tests stay in memory: they look up year versions by storage root
 * or bare year and merge lists of form versions.
 */
#include "features/updates/data/persisted_update_state.h"
#include "features/updates/data/update_paths.h"
#include "features/updates/data/updates_wire.h"
#include "core/utils/app_error.h"
#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class UpdateStateTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in order of
    // declaration.
    UpdatePaths paths{dir.path()};
};

} // namespace

TEST_F(UpdateStateTest, PathsLieUnderUpdatesAndVersionsMustNameOneFolder)
{
    EXPECT_EQ(paths.stateFilePath(), dir.path() + "/updates/state/update_state.json");
    EXPECT_EQ(paths.stagingProgramVersion("1.5.0"), dir.path() + "/updates/staging/program/1.5.0");
    EXPECT_EQ(paths.stagingYearPack(2025, "3"), dir.path() + "/updates/staging/year/2025/3");
    EXPECT_EQ(paths.distributedProgramVersionPath(), dir.path() + "/updates/distributed/program.version");
    // A version becomes one folder name, so blanks, dot names, separators, drive colons, wildcards
    // and control characters are refused. With "../x" accepted, the result would be
    // updates/staging/x, outside the program folder.
    for (const char *bad : {"", ".", "..", "../x", "a/b", "a\\b", "c:x", "a*b", "x\ty"})
        EXPECT_THROW(paths.stagingProgramVersion(QString::fromUtf8(bad)), AppError) << bad;
    // Asking for a path must not create it; nothing has been written yet.
    EXPECT_FALSE(QDir(dir.path() + "/updates").exists());
}

TEST_F(UpdateStateTest, DeleteTempDirectoriesKeepsStateAndDistributed)
{
    paths.deleteTempDirectories(); // nothing there: nothing to do
    writeText(paths.downloadDir() + "/program_1.zip", "z");
    writeText(paths.stagingDir() + "/program/1/a.txt", "a");
    writeText(paths.stateFilePath(), "{}");
    writeText(paths.distributedProgramZipPath(), "p");
    paths.deleteTempDirectories();
    EXPECT_FALSE(QDir(paths.downloadDir()).exists());
    EXPECT_FALSE(QDir(paths.stagingDir()).exists());
    EXPECT_TRUE(QFile::exists(paths.stateFilePath()));
    EXPECT_TRUE(QFile::exists(paths.distributedProgramZipPath()));
}

TEST_F(UpdateStateTest, FileLayoutAndReadingRules)
{
    PersistedUpdateState empty;
    empty.save(paths);
    // The backup list is written even when empty, while unset optional fields leave no key. The
    // comparison also fixes the two-space indent and the missing final newline.
    EXPECT_EQ(readText(paths.stateFilePath()), QByteArray("{\n  \"programBackups\": []\n}"));

    writeText(paths.stateFilePath(), R"({
  "lastInstalledProgramManifestVersion": " 1.4.0 ",
  "pendingTargetProgramVersion": "   ",
  "yearVersions": {"d:\\data\\base|2024": {"packVersion": 7, "formVersions": {"Ф1": 3, "Ф2": null}}, "x": 1},
  "programBackups": [{"backupId": "b", "createdAtMs": 12.9, "targetVersion": "1.5.0", "backupDir": "/b", "fromVersion": " "}, 5],
  "yearBackups": [{"backupId": "y", "year": 2024, "createdAtMs": 1, "packVersion": "1", "mainDbBackupPath": "/m"}]
})");
    PersistedUpdateState state = PersistedUpdateState::load(paths);
    EXPECT_EQ(state.lastInstalledProgramManifestVersion, QStringLiteral(" 1.4.0 "));
    // Text of blanks only loads as no value, yet " 1.4.0 " above keeps its blanks: the blank test
    // does not trim what is stored.
    EXPECT_EQ(state.pendingTargetProgramVersion, std::nullopt);
    // The entry "x": 1 is not an object and is dropped without failing the load; the stray 5 among
    // the backups goes the same way.
    ASSERT_EQ(state.yearVersions.size(), 1u);
    const YearPersistedVersions &v = state.yearVersions[0].second;
    EXPECT_EQ(v.packVersion, QStringLiteral("7"));
    // Versions are kept as text, so the number 3 becomes "3" and a JSON null becomes the word
    // "null".
    EXPECT_EQ(v.formVersions, (FormVersionList{{"Ф1", "3"}, {"Ф2", "null"}}));
    ASSERT_EQ(state.programBackups.size(), 1);
    // The fraction is cut off, not rounded: 12.9 gives 12.
    EXPECT_EQ(state.programBackups[0].createdAtMs, 12);
    EXPECT_EQ(state.programBackups[0].fromVersion, std::nullopt);

    state.save(paths);
    const QByteArray saved = readText(paths.stateFilePath());
    // The input had a valid yearBackups record, but saving does not write that list back.
    EXPECT_FALSE(saved.contains("yearBackups"));
    EXPECT_FALSE(saved.contains("pendingTargetProgramVersion"));
    EXPECT_FALSE(saved.endsWith('\n'));
    EXPECT_TRUE(saved.startsWith("{\n  \"lastInstalledProgramManifestVersion\": \" 1.4.0 \",\n  \"yearVersions\""));

    // Broken records and broken JSON fail the load; a non-object is empty.
    for (const char *bad : {R"({"programBackups": [{"backupId": "b"}]})", R"({"yearBackups": [{"year": "x"}]})", "{"}) {
        writeText(paths.stateFilePath(), bad);
        EXPECT_THROW(PersistedUpdateState::load(paths), AppError) << bad;
    }
    writeText(paths.stateFilePath(), "[1]");
    EXPECT_TRUE(PersistedUpdateState::load(paths).programBackups.isEmpty());
}

TEST_F(UpdateStateTest, YearVersionsByStorageRootOrBareYear)
{
    PersistedUpdateState state;
    YearPersistedVersions a;
    a.packVersion = "A";
    YearPersistedVersions b;
    b.packVersion = "B";
    state.yearVersions = {{PersistedUpdateState::yearVersionKey("/Data/Base", 2024), a}, {"2023", b}};
    // The key is trimmed, cleaned as a path and lower-cased: "  /Data/x/../Base/ " becomes
    // "/data/base", then "|2024" is added.
    EXPECT_EQ(PersistedUpdateState::yearVersionKey("  /Data/x/../Base/ ", 2024), QStringLiteral("/data/base|2024"));
    EXPECT_EQ(state.yearVersionsFor(" /data/base ", 2024), a);
    // No key exists for /other, so the bare key "2023" answers, whatever the storage root.
    EXPECT_EQ(state.yearVersionsFor("/other", 2023), b);
    EXPECT_EQ(state.yearVersionsFor("/other", 2022), std::nullopt);
    state.clearYearVersionsFor("/data/base", 2024);
    EXPECT_EQ(state.yearVersionsFor("/data/base", 2024), std::nullopt);
    EXPECT_EQ(state.yearVersions.size(), 1u);
}

TEST(YearPersistedVersionsTest, MergeKeepsPlacesAndAppendsNewForms)
{
    const FormVersionList existing{{"F1", "1"}, {"F2", "1"}};
    const FormVersionList incoming{{"F2", "2"}, {"F3", "1"}};
    // F2 is in both lists: it takes the incoming "2" but keeps its second place, and F3 goes to
    // the end.
    EXPECT_EQ(YearPersistedVersions::mergeFormVersions(existing, incoming),
              (FormVersionList{{"F1", "1"}, {"F2", "2"}, {"F3", "1"}}));
    EXPECT_EQ(YearPersistedVersions::mergeFormVersions(existing, {}), existing);
    EXPECT_EQ(YearPersistedVersions::mergeFormVersions({}, incoming), incoming);
}
