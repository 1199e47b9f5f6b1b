/*
 * Feeds hand-written state and result files to reconcileProgramApplyOnStartup and checks what it
 * returns and what it leaves on disk. The fixture's writers and saved() work through paths, which
 * has the same root that the call receives, so both sides see the same files. The tests cover a
 * pending version that runs, one that does not, a start with none pending, and unreadable files.
 */
#include "features/updates/data/persisted_update_state.h"
#include "features/updates/data/program_apply_reconciliation.h"
#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ReconciliationTest : public ::testing::Test {
protected:
    void state(const QByteArray &json) { writeText(paths.stateFilePath(), json); }
    void result(const QByteArray &json) { writeText(paths.applyResultPath(), json); }
    PersistedUpdateState saved() { return PersistedUpdateState::load(paths); }
    QString logLine() const { return QStringLiteral("Журнал: ") + paths.lastApplyLogPath(); }

    // Must stay above paths, which is built from dir.path() in declaration order.
    QTemporaryDir dir;
    UpdatePaths paths{dir.path()};
};

} // namespace

TEST_F(ReconciliationTest, APendingVersionThatRunsIsConfirmed)
{
    // The pending version carries a build suffix that the running "1.5.0" lacks. They still count
    // as the same version, and the full "1.5.0+3" is what gets recorded.
    state(R"({"pendingTargetProgramVersion": "1.5.0+3", "programBackups": []})");
    result(R"({"ok": true})");
    const auto r = reconcileProgramApplyOnStartup(dir.path(), "1.5.0");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, std::nullopt);
    EXPECT_EQ(saved().lastInstalledProgramManifestVersion, QStringLiteral("1.5.0+3"));
    EXPECT_EQ(saved().pendingTargetProgramVersion, std::nullopt);
    EXPECT_FALSE(QFile::exists(paths.applyResultPath()));
}

TEST_F(ReconciliationTest, APendingVersionThatDoesNotRunIsDroppedWithTheReason)
{
    // The reason is built from the fields present: ok false, code 32 and a padded detail give
    // "ok=false; code=32; файл занят", with the detail trimmed. A null exitCode adds no code part,
    // and a missing ok reads as null.
    const struct {
        QByteArray result; // empty: no result file
        QString reason;
    } cases[] = {
        {R"({"ok": false, "exitCode": 32, "detail": " файл занят "})", "ok=false; code=32; файл занят"},
        {{}, "результат apply не найден"},
        {R"({"exitCode": null})", "ok=null"},
    };
    for (const auto &c : cases) {
        // The installed version equals the pending one, so the check below shows that a failed
        // update clears both.
        state(R"({"pendingTargetProgramVersion": "1.5.0", "lastInstalledProgramManifestVersion": "1.5.0"})");
        QFile::remove(paths.applyResultPath());
        if (!c.result.isEmpty())
            result(c.result);
        const auto r = reconcileProgramApplyOnStartup(dir.path(), "1.4.0");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, QStringLiteral("Обновление до 1.5.0 не применилось (запущена 1.4.0).\n") + c.reason + "\n"
                                 + logLine() + "\nПовторите установку из экрана «Обновления».");
        EXPECT_EQ(saved().pendingTargetProgramVersion, std::nullopt);
        EXPECT_EQ(saved().lastInstalledProgramManifestVersion, std::nullopt);
    }
}

TEST_F(ReconciliationTest, WithoutAPendingVersion)
{
    // No update is pending and no result exists, yet the recorded 1.3.0 disagrees with the running
    // 1.4.0. The record is dropped with a message, but the start still counts as ok.
    state(R"({"lastInstalledProgramManifestVersion": "1.3.0"})");
    auto r = reconcileProgramApplyOnStartup(dir.path(), "1.4.0");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Сброшен ложный baseline обновления (1.3.0): запущена версия 1.4.0."));
    EXPECT_EQ(saved().lastInstalledProgramManifestVersion, std::nullopt);

    QFile::remove(paths.stateFilePath());
    result(R"({"ok": false})");
    r = reconcileProgramApplyOnStartup(dir.path(), "1.4.0");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("Установка обновления программы не удалась.\n") + logLine());
    EXPECT_FALSE(QFile::exists(paths.stateFilePath())); // nothing changed, nothing saved

    // With a detail the headline ends in a colon and the detail gets its own line; without one, as
    // above, it ends in a full stop.
    result(R"({"ok": false, "detail": "нет места"})");
    r = reconcileProgramApplyOnStartup(dir.path(), "1.4.0");
    EXPECT_EQ(r.message, QStringLiteral("Установка обновления программы не удалась:\nнет места\n") + logLine());

    result(R"({"ok": true})");
    r = reconcileProgramApplyOnStartup(dir.path(), "1.4.0");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, std::nullopt);
    EXPECT_FALSE(QFile::exists(paths.applyResultPath()));
}

TEST_F(ReconciliationTest, UnreadableFilesDoNotStopTheStart)
{
    state("{ not json");
    result("also not json");
    const auto r = reconcileProgramApplyOnStartup(dir.path(), "1.4.0");
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(QFile::exists(paths.applyResultPath()));
    // The unreadable state is kept aside for a look by hand.
    const QStringList aside = QDir(paths.stateDir()).entryList({"update_state.json.unreadable-*"});
    // Exactly one copy is expected, and the next check compares its bytes with the original text.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readText(paths.stateDir() + "/" + aside[0]), QByteArray("{ not json"));
}
