/*
 * Drives the year import dialog and its progress view as real widgets, with the file picker, the
 * checks, the questions and the import itself replaced by callbacks. A picked .mdb file leads to
 * its directory, and the directory's name to the data year and the proposed target year. In a
 * whole run the dialog hands its arguments to the session's operation, which reports to the
 * progress view until its completion callback removes the view and raises a notice. The dialog is
 * waited for after the call that shows it, so the tests look it up among the window's children.
 */
#include "features/legacy_import/domain/access_dump_texts.h"
#include "features/legacy_import/presentation/legacy_access_import_progress_view.h"
#include "features/legacy_import/presentation/legacy_access_year_import.h"
#include "features/legacy_import/presentation/legacy_access_year_import_dialog.h"
#include "shared/presentation/dropdown/orvanta_dropdown_button.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "support/test_files.h"
#include "support/ui_wait.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One result is a warning, which does not block: dialogs built from this list can still pick a
// directory and import.
const QList<AccessImportCheckResult> kFine{
    {QStringLiteral("os"), QStringLiteral("Операционная система: Linux"), AccessImportCheckStatus::ok, std::nullopt},
    {QStringLiteral("dao"), QStringLiteral("Утилиты"), AccessImportCheckStatus::warning, QStringLiteral("нет")}};

QString labelText(QWidget *dialog, const char *name)
{
    auto *label = dialog->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// Owns the temporary directory: all directories made here vanish with it, so it has to outlive the
// dialogs that were given their paths.
struct LegacyDirectories {
    QTemporaryDir dir;
    // Makes a directory of the given name with one-byte files in it. They are no real databases;
    // names are enough for what the dialog does in these tests.
    QString make(const QString &name, const QStringList &files)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        for (const QString &f : files)
            writeText(QDir(path).filePath(f), "x");
        return path;
    }
};

} // namespace

// The start year is held within 2015 to 2026, so 2030 gives 2026 and 2010 gives 2015. The offered
// list stretches beyond those bounds to take in the target: 2010 makes it begin at 2010, and 2030
// makes it end at 2030.
TEST(LegacyImportDialog, YearsOfferedAroundTheTarget)
{
    EXPECT_EQ(LegacyAccessYearImportDialog::clampedStartYear(2030), 2026);
    EXPECT_EQ(LegacyAccessYearImportDialog::clampedStartYear(2010), 2015);
    EXPECT_EQ(LegacyAccessYearImportDialog::clampedStartYear(2020), 2020);
    const QList<int> from2010 = LegacyAccessYearImportDialog::offeredYears(2010);
    EXPECT_EQ(from2010.first(), 2010);
    EXPECT_EQ(from2010.last(), 2026);
    EXPECT_EQ(LegacyAccessYearImportDialog::offeredYears(2016).first(), 2015);
    EXPECT_EQ(LegacyAccessYearImportDialog::offeredYears(2030).last(), 2030);
}

TEST(LegacyImportDialog, BlockingCheckLeavesOnlyCancel)
{
    // A single error is enough to block, whatever the other results say. The environment may stay
    // empty here, because nothing is picked or started.
    QList<AccessImportCheckResult> checks = kFine;
    checks.append({QStringLiteral("dump_exe"), QStringLiteral("Утилита выгрузки .mdb"), AccessImportCheckStatus::error,
                   QStringLiteral("Не найдена OrvantaMdbDump.")});
    LegacyAccessYearImportDialog dialog(checks, 2024, {});
    EXPECT_FALSE(dialog.pickButton()->isEnabled());
    EXPECT_FALSE(dialog.yearList()->isEnabled());
    EXPECT_FALSE(dialog.importButton()->isEnabled());
    EXPECT_EQ(labelText(&dialog, "chosenDirectory"), QStringLiteral("Каталог не выбран"));
    EXPECT_EQ(labelText(&dialog, "dataYear"), QStringLiteral("Год в данных: —"));
}

TEST(LegacyImportDialog, PickingAFileChoosesItsDirectoryAndYear)
{
    LegacyDirectories dirs;
    struct Case { QString name; QString yearLine; int target; bool importable; };
    // The year has to stand apart in the directory's name: 2018 is found between spaces, while the
    // underscore in "2019_base" hides the 2019. With no year found, the target stays at the 2024
    // given to the constructor and the import button stays disabled.
    const Case cases[] = {
        {QStringLiteral("2019"), QStringLiteral("Год в данных: 2019"), 2019, true},
        {QStringLiteral("Отчёт 2018 (копия)"), QStringLiteral("Год в данных: 2018"), 2018, true},
        {QStringLiteral("2019_base"), QStringLiteral("Год в данных: не определён (в имени каталога нет года)"), 2024,
         false},
    };
    for (const Case &c : cases) {
        const QString path = dirs.make(c.name, {"OVTMAIN.mdb", "data0.MDB", "Links.mdb", "notes.txt"});
        LegacyAccessYearImportDialog::Environment env;
        env.pickMdbFile = [&](QWidget *) { return QDir(path).filePath("data0.MDB"); };
        LegacyAccessYearImportDialog dialog(kFine, 2024, env);
        dialog.pickDirectory();
        EXPECT_EQ(dialog.chosenDirectory(), path);
        EXPECT_EQ(labelText(&dialog, "dataYear"), c.yearLine);
        EXPECT_EQ(dialog.targetYear(), c.target);
        EXPECT_EQ(dialog.importButton()->isEnabled(), c.importable) << c.name.toStdString();
        // The extension matches in either letter case, notes.txt is left out, and the order
        // ignores case too: a plain comparison of character codes would put the capitals of
        // Links.mdb and OVTMAIN.mdb before data0.MDB.
        EXPECT_EQ(dialog.mdbFiles(), (QStringList{"data0.MDB", "Links.mdb", "OVTMAIN.mdb"}));
    }
}

TEST(LegacyImportDialog, ImportAsksBeforeReplacingAYear)
{
    LegacyDirectories dirs;
    const QString withMain = dirs.make("2019", {"ovtmain.mdb"});
    const QString without = dirs.make("2017", {"data0.mdb"});
    struct Case { QString directory; bool yearExists; bool confirm; bool accepted; bool replace; int asked; };
    // The question is asked when the target year already has a database, and replace becomes true
    // only after a yes to it. The last row has no ovtmain.mdb, so it is refused with a notice and
    // without a question, although its answer would be yes.
    const Case cases[] = {
        {withMain, false, false, true, false, 0},
        {withMain, true, false, false, false, 1},
        {withMain, true, true, true, true, 1},
        {without, false, true, false, false, 0},
    };
    for (const Case &c : cases) {
        int asked = 0;
        LegacyAccessYearImportDialog::Environment env;
        // No x.mdb exists in these directories: only the directory part of the picked path is
        // used.
        env.pickMdbFile = [&](QWidget *) { return QDir(c.directory).filePath("x.mdb"); };
        env.yearHasDatabase = [&](int) { return c.yearExists; };
        env.confirmReplace = [&](QWidget *, int year) {
            ++asked;
            // The question concerns the year to be written, 2016, not the 2019 found in the
            // directory's name.
            EXPECT_EQ(year, 2016);
            return c.confirm;
        };
        QWidget window;
        window.resize(800, 600);
        window.show();
        // The window is the parent and deletes the dialog at the end of the iteration, so the
        // dialog can still be asked for its state after startImport.
        auto *dialog = new LegacyAccessYearImportDialog(kFine, 2024, env, &window);
        dialog->show();
        dialog->pickDirectory();
        // Has to come after pickDirectory, which sets the target to the year in the directory's
        // name and would overwrite 2016 with 2019 or 2017.
        dialog->setTargetYear(2016);
        dialog->startImport();
        // A refused import leaves the dialog open, and the result of an open dialog is not
        // Accepted.
        EXPECT_EQ(dialog->result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(dialog->replaceExistingYear(), c.replace);
        EXPECT_EQ(asked, c.asked);
        // Left open, it keeps what was chosen.
        EXPECT_EQ(dialog->chosenDirectory(), c.directory);
        EXPECT_EQ(dialog->targetYear(), 2016);
        if (c.directory == without) {
            ASSERT_NE(OrvantaNotice::of(dialog->window()), nullptr);
            EXPECT_EQ(OrvantaNotice::of(dialog->window())->text(), QStringLiteral("В каталоге нет ovtmain.mdb"));
        }
    }
}

TEST(LegacyImportDialog, ProgressViewShowsPercentStageAndTime)
{
    QWidget window;
    window.resize(900, 600);
    window.show();
    // Declared after the window so that it is destroyed first. In the opposite order the window
    // would delete its child, which lives on the stack.
    LegacyAccessImportProgressView view(&window);
    EXPECT_EQ(view.geometry(), window.rect());
    EXPECT_EQ(view.stage(), QStringLiteral("Подготовка импорта..."));
    view.setPercent(140);
    // Percentages above the range are cut to 100.
    EXPECT_EQ(view.percent(), 100);
    view.setStage(QStringLiteral("Выгрузка Access..."));
    view.setElapsedMs(245000);
    // 245000 ms are 245 seconds, that is 4 minutes and 5 seconds; the seconds are padded to two
    // digits.
    EXPECT_EQ(view.elapsedText(), QStringLiteral("Прошло: 4:05"));
    window.resize(1000, 700);
    // The view covers the whole window and has to follow its size, or part of the window would be
    // uncovered during an import.
    EXPECT_EQ(view.geometry(), window.rect());
}

TEST(LegacyImportDialog, WholeRunEndsWithANotice)
{
    LegacyDirectories dirs;
    const QString legacy = dirs.make("2019", {"ovtmain.mdb"});
    struct Case { std::optional<QString> error; QString notice; };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("Импорт года 2019 завершён успешно")},
        {QStringLiteral("База повреждена"), QStringLiteral("Ошибка импорта: База повреждена")},
    };
    for (const Case &c : cases) {
        QWidget window;
        window.resize(900, 600);
        window.show();
        OrvantaSessionData session;
        session.config.year = 2024;
        std::optional<LegacyAccessYearImportArguments> asked;
        SessionOperationDone finishImport;
        session.importLegacyAccessYear = [&](const LegacyAccessYearImportArguments &a, SessionOperationDone done) {
            asked = a;
            finishImport = done;
            // Both reports are made from inside the operation's call, so the progress view must be
            // ready for them before that call returns.
            a.onAccessImportProgress(40);
            a.onAccessImportStage(QStringLiteral("Выгрузка Access..."));
        };
        LegacyAccessYearImportEnvironment env;
        env.locateTool = [](const QString &) { return std::optional<QString>(); };
        env.runChecks = [](const std::optional<QString> &) -> QList<AccessImportCheckResult> {
            // Checks that throw must not stop the dialog from opening.
            throw std::runtime_error("no registry");
        };
        env.dialog.pickMdbFile = [&](QWidget *) { return QDir(legacy).filePath("ovtmain.mdb"); };
        env.dialog.yearHasDatabase = [](int) { return false; };
        bool finished = false;
        showLegacyAccessYearImportDialog(&window, session, 2024, [&] { finished = true; }, env);
        LegacyAccessYearImportDialog *dialog = nullptr;
        // The lambda stores what it finds in dialog, so the pointer is set once the wait succeeds.
        // Without the wait the search could run before the dialog exists.
        ASSERT_TRUE(waitUntil([&] { return (dialog = window.findChild<LegacyAccessYearImportDialog *>()) != nullptr; }));
        // The failed checks are one warning: nothing is blocked.
        EXPECT_NE(dialog->findChild<QWidget *>(QStringLiteral("check_check_failed")), nullptr);
        EXPECT_TRUE(dialog->pickButton()->isEnabled());
        dialog->pickDirectory();
        dialog->startImport();
        ASSERT_TRUE(waitUntil([&] { return asked.has_value(); }));
        EXPECT_EQ(asked->dataYear, 2019);
        // Both years come from the directory's name, although the session and the call were given
        // 2024.
        EXPECT_EQ(asked->targetYear, 2019);
        EXPECT_EQ(asked->legacyDirectoryPath, legacy);
        EXPECT_FALSE(asked->replaceExistingYear);
        auto *progress = window.findChild<LegacyAccessImportProgressView *>();
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->percent(), 40);
        EXPECT_EQ(progress->stage(), QStringLiteral("Выгрузка Access..."));
        finishImport(c.error);
        EXPECT_TRUE(finished);
        // A child that merely waits for deleteLater would still be found, so the view has to be
        // gone from the window by the time the completion callback returns.
        EXPECT_EQ(window.findChild<LegacyAccessImportProgressView *>(), nullptr);
        ASSERT_NE(OrvantaNotice::of(&window), nullptr);
        EXPECT_EQ(OrvantaNotice::of(&window)->text(), c.notice);
        flushDeletes();
    }
}

TEST(LegacyImportDialog, CancelImportsNothing)
{
    QWidget window;
    window.show();
    OrvantaSessionData session;
    bool imported = false;
    session.importLegacyAccessYear = [&](const LegacyAccessYearImportArguments &, SessionOperationDone) { imported = true; };
    LegacyAccessYearImportEnvironment env;
    env.locateTool = [](const QString &) { return std::optional<QString>(); };
    env.runChecks = [](const std::optional<QString> &) { return kFine; };
    bool finished = false;
    showLegacyAccessYearImportDialog(&window, session, 2024, [&] { finished = true; }, env);
    LegacyAccessYearImportDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window.findChild<LegacyAccessYearImportDialog *>()) != nullptr; }));
    dialog->reject();
    // The caller is told of the end after a cancel as well as after a success or an error, so it
    // can rely on this callback to resume.
    EXPECT_TRUE(finished);
    EXPECT_FALSE(imported);
    EXPECT_EQ(window.findChild<LegacyAccessImportProgressView *>(), nullptr);
}
