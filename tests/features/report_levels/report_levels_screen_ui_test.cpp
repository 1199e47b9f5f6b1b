/*
 * Drives the report levels screen, its title and summing dialogs and their view model against a
 * real local store in a temporary folder. The fixture hands the view model a set of service
 * functions that read the fixture's own fields, so a test can change the caller's rights or the
 * active level simply by setting a field. Confirmation questions are replaced by functions that
 * record the text and answer at once. Since work may end after a call returns, the tests run an
 * event loop or wait on a signal before they look at the outcome.
 */
#include "core/async/serial_executor.h"
#include "core/database/user_form_data_database.h"
#include "features/report_levels/data/local_sub_report_data_files.h"
#include "features/report_levels/data/local_sub_reports_repository.h"
#include "features/report_levels/data/local_sub_reports_summing.h"
#include "features/report_levels/presentation/report_levels_screen.h"
#include "features/report_levels/presentation/sub_report_title_dialog.h"
#include "features/report_levels/presentation/sum_sub_reports_dialog.h"
#include "shared/app/app_context.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "support/fixture_year.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Needed for the Russian texts, which are narrow UTF-8 literals here.
QString q(const char *s) { return QString::fromUtf8(s); }

// Waits until the view model has published a state that is not loading.
void waitLoaded(ReportLevelsViewModel &vm)
{
    // The state is checked again after each signal because a change may be published while loading
    // still goes on. There is no time limit: a load that never ends would hang the test.
    while (vm.state().loading) {
        QEventLoop loop;
        QObject::connect(&vm, &ReportLevelsViewModel::stateChanged, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

class ReportLevelsScreenTest : public ::testing::Test {
protected:
    ReportLevelsScreenTest()
        : year(FixtureYear::createEmpty(root.filePath(QStringLiteral("database/2025")))), store(year.main())
    {
        config.year = 2025;
        config.databases = {{q("Основная база"), root.filePath(QStringLiteral("database"))}};
        // The store belongs to the fixture, so the shared pointer gets a deleter that does
        // nothing; the default one would try to delete a member.
        services.store = [this] { return std::shared_ptr<SubReportsRepository>(&store, [](auto *) {}); };
        services.dataFiles = [this] { return std::make_shared<LocalSubReportDataFiles>(root.path()); };
        services.summing = [this] { return std::make_shared<LocalSubReportsSumming>(root.path()); };
        services.executor = &executor;
        // Session data is put together anew on every call, so it carries the configuration as it
        // stands at that moment, including a level switched to earlier.
        services.session = [this] {
            OrvantaSessionData data;
            data.applicationRoot = root.path();
            data.config = config;
            // Stands in for the real suspension: the action runs at once on the same thread, and
            // an exception is passed on as its text, since the callback expects an optional error.
            data.withUserFormDataSuspended = [this](std::function<void()> action, SessionOperationDone done) {
                try {
                    action();
                    done(std::nullopt);
                } catch (const std::exception &e) {
                    done(QString::fromUtf8(e.what()));
                }
            };
            // Notes the request for the test and also updates the configuration, so that the next
            // session data shows the new level.
            data.switchActiveSubReport = [this](std::optional<qint64> id, SessionOperationDone done) {
                switchedTo = id;
                config.activeSubReportId = id;
                done(std::nullopt);
            };
            return data;
        };
        services.callerIsSupervisor = [this] { return supervisor; };
    }

    std::unique_ptr<ReportLevelsScreen> makeScreen(ReportLevelsScreen::Dialogs dialogs = {})
    {
        // Always replaces the view model, so a test that needs both the screen and a dialog must
        // make the screen first. Loading starts only after the screen exists and has ended by the
        // time the screen is returned.
        vm = std::make_shared<ReportLevelsViewModel>(services);
        auto screen = std::make_unique<ReportLevelsScreen>(std::make_shared<AppContext>(), vm, dialogs);
        vm->load();
        waitLoaded(*vm);
        return screen;
    }

    // The view model the dialogs work through (the screen's once it is made).
    ReportLevelsViewModel &levels()
    {
        // A test with no screen gets a view model on first use; it is not loaded here, unlike the
        // one made for a screen.
        if (!vm)
            vm = std::make_shared<ReportLevelsViewModel>(services);
        return *vm;
    }

    QTemporaryDir root;
    // The order of these members matters. The folder must exist before the year is created in it,
    // and the store takes the year's main database; destruction then runs the other way round.
    FixtureYear year;
    LocalSubReportsRepository store;
    SerialExecutor executor;
    AppRuntimeConfig config;
    ReportLevelsServices services;
    std::shared_ptr<ReportLevelsViewModel> vm;
    bool supervisor = true;
    // The outer optional tells whether a switch was asked for at all, the inner one which level
    // was meant. A set outer value holding nothing means the return to the annual level.
    std::optional<std::optional<qint64>> switchedTo;
};

QStringList rows(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

} // namespace

TEST_F(ReportLevelsScreenTest, EmptyListShowsTheHintAndDisablesDelete)
{
    auto screen = makeScreen();
    // A child widget counts as visible only when its window is shown, so the check on the hint
    // needs this.
    screen->show();
    EXPECT_TRUE(screen->hint()->isVisible());
    // Deleting needs a selected level, which an empty list cannot offer; adding and summing stay
    // available.
    EXPECT_FALSE(screen->menuBar()->buttonFor(QStringLiteral("report_levels_delete"))->isEnabled());
    EXPECT_TRUE(screen->menuBar()->buttonFor(QStringLiteral("report_levels_add"))->isEnabled());
    EXPECT_TRUE(screen->menuBar()->buttonFor(QStringLiteral("report_levels_sum"))->isEnabled());
}

TEST_F(ReportLevelsScreenTest, RowMenuMovesAndDeletionReturnsToTheAnnualLevel)
{
    const qint64 a = store.insertActive(q("А"));
    const qint64 b = store.insertActive(q("Б"));
    // The level to be deleted is made the active one, which is what should lead to the switch
    // checked at the end.
    config.activeSubReportId = b;
    ReportLevelsScreen::Dialogs dialogs;
    QString asked;
    // Answers yes in place of a message box and keeps the question for a later comparison.
    dialogs.confirmDelete = [&](QWidget *, const QString &, const QString &text) {
        asked = text;
        return true;
    };
    auto screen = makeScreen(dialogs);
    EXPECT_EQ(rows(screen->list()), (QStringList{q("А"), q("Б")}));
    // The first action is the move up and the second the move down: "А" at the top cannot go up
    // and "Б" at the bottom cannot go down.
    EXPECT_FALSE(screen->rowActions(a)[0].enabled);
    EXPECT_TRUE(screen->rowActions(a)[1].enabled);
    EXPECT_FALSE(screen->rowActions(b)[1].enabled);

    screen->runRowAction(b, QStringLiteral("up"));
    waitLoaded(*vm);
    // A state that is not loading may still be the one from before the move, so the loop waits for
    // the list itself to show the new order.
    while (rows(screen->list()) != QStringList{q("Б"), q("А")}) {
        QEventLoop loop;
        QObject::connect(vm.get(), &ReportLevelsViewModel::stateChanged, &loop, &QEventLoop::quit);
        loop.exec();
    }

    screen->select(b);
    EXPECT_TRUE(screen->menuBar()->buttonFor(QStringLiteral("report_levels_delete"))->isEnabled());
    screen->onDeleteSelected();
    // The deletion is followed until it asks the session for another level; the list alone would
    // not show that.
    while (!switchedTo) {
        QEventLoop loop;
        QObject::connect(vm.get(), &ReportLevelsViewModel::stateChanged, &loop, &QEventLoop::quit);
        loop.exec();
    }
    waitLoaded(*vm);
    EXPECT_EQ(asked, q("Пометить «Б» как удалённый? Файл данных на диске останется."));
    EXPECT_EQ(*switchedTo, std::nullopt);
    EXPECT_EQ(screen->selectedId(), std::nullopt);
    // The level can no longer be found among the active ones, and the selection must not go on
    // pointing at it.
    EXPECT_EQ(store.loadActiveTitleById(b), std::nullopt);
}

TEST_F(ReportLevelsScreenTest, ChangesAreRefusedToOtherCallers)
{
    const qint64 a = store.insertActive(q("А"));
    supervisor = false;
    auto screen = makeScreen();
    // Calls the actions directly, without going through the menu, so the refusal has to come from
    // the code behind it. The error is read with no wait in between.
    screen->runRowAction(a, QStringLiteral("down"));
    vm->deleteReport(a);
    EXPECT_EQ(vm->state().errorMessage, q("Нет доступа: действие доступно только управляющему"));
    EXPECT_EQ(store.loadActiveTitleById(a), q("А"));

    // The dialog shares the screen's view model and meets the same refusal, shown in its own
    // label; the count of 1 proves that no level was added.
    SubReportTitleDialog dialog(levels(), std::nullopt);
    dialog.field()->setText(q("Новый"));
    dialog.submit();
    EXPECT_EQ(dialog.errorLabel()->text(), q("Нет доступа: действие доступно только управляющему"));
    EXPECT_EQ(store.listActiveOrderedBySort().size(), 1);
}

TEST_F(ReportLevelsScreenTest, CreateDialogChecksTheTitleAndMakesTheDataFile)
{
    store.insertActive(q("Городской"));
    const struct {
        const char *typed;
        const char *error; // "" when accepted
    } cases[] = {
        {"   ", "Введите название"},
        {" Городской ", "Подотчёт с таким именем уже есть"},
        {"  Районный ", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        SubReportTitleDialog dialog(levels(), std::nullopt);
        QSignalSpy done(&dialog, &SubReportTitleDialog::finishedWork);
        dialog.field()->setText(q(c.typed));
        dialog.submit();
        // Blank and taken titles may be settled within submit. Waiting is right only while a save
        // is running, because the spy waits for a new signal and would time out on one already
        // sent.
        if (dialog.saving()) {
            ASSERT_TRUE(done.wait());
        }
        EXPECT_EQ(dialog.errorLabel()->text(), q(c.error));
        // An empty expected error stands for acceptance, so the dialog must close as accepted in
        // that case and in no other.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, QString::fromUtf8(c.error).isEmpty());
    }
    const QList<SubReport> levels = store.listActiveOrderedBySort();
    ASSERT_EQ(levels.size(), 2);
    EXPECT_EQ(levels[1].title, q("Районный"));
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("database/2025/data%1.db").arg(levels[1].id))));
}

TEST_F(ReportLevelsScreenTest, CreateUndoesTheLevelWhenTheFileFails)
{
    // Finds out the next id by inserting a level and removing it again. If it got 1, the next is
    // 2; this relies on the store not giving a removed id out again.
    const qint64 next = store.insertActive(q("x")) + 1;
    store.deleteById(next - 1);
    // A directory under the expected file name keeps the data file from being created.
    QDir().mkpath(root.filePath(QStringLiteral("database/2025/data%1.db").arg(next)));
    SubReportTitleDialog dialog(levels(), std::nullopt);
    QSignalSpy done(&dialog, &SubReportTitleDialog::finishedWork);
    dialog.field()->setText(q("Районный"));
    dialog.submit();
    ASSERT_TRUE(done.wait());
    EXPECT_TRUE(dialog.errorLabel()->text().startsWith(q("Не удалось создать файл данных: ")));
    // The level entered before the file failed must be taken back, or the list would show one
    // without data.
    EXPECT_TRUE(store.listActiveOrderedBySort().isEmpty());
}

TEST_F(ReportLevelsScreenTest, TheViewModelSavesTitlesWithoutAWindow)
{
    using Outcome = SubReportTitleSave::Outcome;
    const qint64 city = store.insertActive(q("Городской"));
    const qint64 district = store.insertActive(q("Районный"));
    // The cases run in order on one store. Both refusals aim at "Городской", once from a new level
    // and once from a rename, since the two take different paths through the same check.
    const struct {
        const char *what;
        std::optional<SubReport> level;
        const char *title;
        Outcome outcome;
    } cases[] = {
        {"a new title", std::nullopt, "Сельский", Outcome::saved},
        {"a title taken", std::nullopt, "Городской", Outcome::taken},
        {"a rename onto another level's title", SubReport{district, q("Районный"), 0}, "Городской", Outcome::taken},
        {"a rename", SubReport{district, q("Районный"), 0}, "Областной", Outcome::saved},
    };
    for (const auto &c : cases)
        EXPECT_EQ(levels().saveTitle(c.level, q(c.title)).result().outcome, c.outcome) << c.what;
    QStringList titles;
    for (const SubReport &l : store.listActiveOrderedBySort())
        titles << l.title;
    // The renamed level keeps its place and the new one goes last; the refused attempts left no
    // trace.
    EXPECT_EQ(titles, (QStringList{q("Городской"), q("Областной"), q("Сельский")}));
    EXPECT_EQ(store.loadActiveTitleById(city), q("Городской"));
    EXPECT_EQ(levels().listLevels().result().size(), 3);

    // Without an open year nothing is summed and nothing is called back.
    services.session = [] { return OrvantaSessionData(); };
    bool called = false;
    // Builds another view model from the changed services. The false result is the caller's only
    // notice, as the callback is not run.
    EXPECT_FALSE(ReportLevelsViewModel(services).sumIntoTarget({city}, district, [&](const auto &) { called = true; }));
    EXPECT_FALSE(called);
}

TEST_F(ReportLevelsScreenTest, RenameToItsOwnTitleSavesNothing)
{
    const qint64 a = store.insertActive(q("Городской"));
    SubReportTitleDialog dialog(levels(), SubReport{a, q("Городской"), 0});
    dialog.field()->setText(q("  Городской "));
    dialog.submit();
    // Once trimmed, the typed text equals the title the level already has, so there is nothing to
    // save and no signal to wait for.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.saving());
}

TEST_F(ReportLevelsScreenTest, SumDialogChoosesSourcesAndTarget)
{
    const qint64 a = store.insertActive(q("А"));
    const qint64 b = store.insertActive(q("Б"));
    const qint64 t = store.insertActive(q("Итог"));
    SumSubReportsDialog dialog(levels());
    // The spy is set up before the check, but it is waited on only if the levels are still being
    // loaded.
    QSignalSpy loaded(&dialog, &SumSubReportsDialog::levelsLoaded);
    if (dialog.loading()) {
        ASSERT_TRUE(loaded.wait());
    }
    // Shown so that the visibility of the label about the missing target can be tested further
    // down.
    dialog.show();
    dialog.chooseTarget(t);
    // A target alone is not enough to run; at least one source has to be ticked.
    EXPECT_FALSE(dialog.runButton()->isEnabled());
    // "Б" is ticked before "А" on purpose: the question further down names them as "А, Б", so the
    // order of ticking does not count.
    dialog.toggleSource(b, true);
    dialog.toggleSource(a, true);
    EXPECT_TRUE(dialog.runButton()->isEnabled());
    dialog.toggleSource(t, true);
    EXPECT_EQ(dialog.target(), std::nullopt) << "ticking the target clears it";
    EXPECT_TRUE(dialog.noTargetLabel()->isVisible());
    EXPECT_FALSE(dialog.runButton()->isEnabled());
    dialog.toggleSource(t, false);
    // The target was cleared when its level became a source, so it is chosen again after the tick
    // is gone.
    dialog.chooseTarget(t);

    QString asked;
    // The first run is declined, which lets the question be checked without any data being
    // touched.
    dialog.confirm = [&](QWidget *, const QString &text) {
        asked = text;
        return false;
    };
    dialog.run();
    EXPECT_TRUE(asked.startsWith(q("Суммировать данные подотчётов:\nА, Б\n\nв подотчёт «Итог»?"))) << asked.toStdString();
    // No backup of the target's file may appear after a refusal.
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("database/2025/data%1.db.bak").arg(t))));

    // Sources' figures, then the run.
    for (const auto &[level, value] : {std::pair{a, 2.0}, std::pair{b, 3.5}}) {
        AppRuntimeConfig c = config;
        c.activeSubReportId = level;
        // Levels put straight into the store have no data file yet, so one is made for each
        // source. The copied configuration names that level as active and leaves the fixture's own
        // unchanged.
        LocalSubReportDataFiles(root.path()).ensureDataFile(c, level);
        auto db = openUserFormDataDatabase(root.filePath(QStringLiteral("database/2025/data%1.db").arg(level)), false);
        db->execute(QStringLiteral("INSERT INTO \"data\" VALUES (1, 2025, 1, 1, 1, ?)"), {value});
        db->close();
    }
    dialog.confirm = [](QWidget *, const QString &) { return true; };
    // Set up before the run, which may end before it returns; only if no signal has come yet is
    // there something to wait for.
    QSignalSpy finished(&dialog, &SumSubReportsDialog::runFinished);
    dialog.run();
    if (finished.isEmpty()) {
        ASSERT_TRUE(finished.wait());
    }
    // The signal's first argument says whether the run succeeded.
    EXPECT_TRUE(finished.first().first().toBool());
    // The test made files for the two sources only, so the target's file must come from the run
    // itself.
    auto db = openUserFormDataDatabase(root.filePath(QStringLiteral("database/2025/data%1.db").arg(t)), false);
    const SqlRows stored = db->rawQuery(QStringLiteral("SELECT data FROM \"data\""));
    db->close();
    ASSERT_EQ(stored.size(), 1);
    // Both sources hold the same five leading values, so their figures meet in one row: 2.0 + 3.5
    // = 5.5.
    EXPECT_EQ(stored.first().value("data").toDouble(), 5.5);
}
