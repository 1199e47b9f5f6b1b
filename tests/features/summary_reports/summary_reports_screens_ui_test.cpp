/*
 * Drives the summary report screens and their view model through Qt's offscreen event loop and
 * checks what they show, store and refuse. Most tests share one fixture: a fresh year of SQLite
 * data in a temporary directory, a store whose failures can be switched on, and an app context
 * that hands that store to the screens. A command is started on the test thread and its outcome
 * arrives later, so each test sets up a signal spy or event loop, waits, and then compares the
 * screen, the view model state and the database rows. Dialogs are replaced by callbacks that
 * record the question and give a fixed answer, so nothing blocks on a person. One test takes the
 * same view model over HTTP to a local server, and another checks helper functions with no fixture
 * at all.
 */
#include "core/async/serial_executor.h"
#include "core/utils/app_error.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "features/form_data_entry/presentation/form_table_control_errors_overlay_controller.h"
#include "features/summary_reports/data/local_summary_reports_repository.h"
#include "features/summary_reports/data/remote_summary_reports_repository.h"
#include "features/form_data_entry/domain/form_tree_keys.h"
#include "shared/data/organisation_tree.h"
#include "features/summary_reports/presentation/recalculation_progress_dialog.h"
#include "features/summary_reports/presentation/summary_report_forms_screen.h"
#include "features/summary_reports/presentation/summary_reports_screen.h"
#include "shared/api/orvanta_api_client.h"
#include "features/form_printing/data/local_form_data_print_repository.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/tree/orvanta_tree_view.h"
#include "shared/presentation/tree/summary_admin_check_tree.h"
#include "support/fixture_year.h"
#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The year the fixture and the view models work in. The literal 2025 also stands in the server's
// database path, in one SQL sum and in an expected import error, so changing this value means
// changing those as well.
constexpr int kYear = 2025;

// Waits until the view model is no longer loading. One state change may not be the last, so the
// flag is read again after each signal. The assertion returns from this helper alone: on a timeout
// the failure is recorded, but the calling test goes on.
void waitLoaded(SummaryReportsViewModel &vm)
{
    while (vm.state().loading) {
        QSignalSpy spy(&vm, &SummaryReportsViewModel::stateChanged);
        ASSERT_TRUE(spy.wait(10000));
    }
}

// Runs a view model command and waits for its callback.
std::optional<QString> waitFor(const std::function<void(SummaryReportsViewModel::Done)> &command)
{
    bool finished = false;
    std::optional<QString> error;
    QEventLoop loop;
    // The lambda refers to locals of this function, which is sound because the function does not
    // return before the callback has run.
    command([&](const std::optional<QString> &e) {
        error = e;
        finished = true;
        loop.quit();
    });
    // A command may answer before it returns, for example when it is refused at once. Its quit()
    // would then come before exec() and have no effect, and the loop would wait forever, so the
    // loop is entered only while the answer is outstanding.
    if (!finished)
        loop.exec();
    return error;
}

// Tells whether a command is enabled, wherever the menu row keeps it. A button of its own is
// looked up first; failing that, the actions of the report drop-down are searched by object name
// or data.
bool enabled(OrvantaMenuBarRow *menu, const QString &id)
{
    QToolButton *button = menu->buttonFor(id);
    if (button)
        return button->isEnabled();
    QMenu *parent = menu->menuFor(QStringLiteral("summary_reports_report"));
    for (QAction *a : parent->actions())
        if (a->objectName() == id || a->data().toString() == id)
            return a->isEnabled();
    // An id that is found nowhere fails the test explicitly. Returning false alone would let
    // EXPECT_FALSE(enabled(...)) pass on a misspelt id.
    ADD_FAILURE() << "no menu item " << id.toStdString();
    return false;
}

// Gives the text of the notice on the screen's window, or an empty string when there is none or it
// is hidden. Expecting a certain text therefore also checks that the notice is showing.
QString noticeText(QWidget *screen)
{
    OrvantaNotice *notice = OrvantaNotice::of(screen->window());
    return notice && notice->isShowing() ? notice->text() : QString();
}

// A summary reports store that fails the chosen kind of call.
class FailingStore : public LocalSummaryReportsRepository {
public:
    using LocalSummaryReportsRepository::LocalSummaryReportsRepository;
    void updateIncludeAdministration(qint64 id, const QList<qint64> &ids) override
    {
        // The throw comes before the base call, so a failed save leaves the stored composition as
        // it was.
        if (failCompositions)
            throw AppError::state(QStringLiteral("диск переполнен"));
        LocalSummaryReportsRepository::updateIncludeAdministration(id, ids);
    }
    void recalculate(qint64 id, int year) override
    {
        if (id == failRecalculationOf)
            throw AppError::state(QStringLiteral("сбой пересчёта"));
        // The id is recorded only after the base call has returned. A report whose recalculation
        // throws is thus missing from the list, which therefore holds the finished reports in the
        // order they finished.
        LocalSummaryReportsRepository::recalculate(id, year);
        recalculated.append(id);
    }
    bool failCompositions = false;
    // With the default of -1 the recalculations go through; a test puts in the id of the one
    // report that has to fail.
    qint64 failRecalculationOf = -1;
    QList<qint64> recalculated;
};

// Gives each test its own year, store and context. The store is one shared object, so a switch set
// on it through the fixture affects the screen under test, and what the screen writes can be read
// back through it.
class SummaryScreensTest : public ::testing::Test {
protected:
    // The year is created in the initialiser list because the constructor body already needs its
    // databases. The executor exists by then too, through its default member initialiser.
    SummaryScreensTest() : year(FixtureYear::create(dir.path(), kYear))
    {
        store = std::make_shared<FailingStore>(year.databases().main, year.databases().userFormData);
        context = std::make_shared<AppContext>();
        context->provide<SerialExecutor>(executor);
        // A local copy of the pointer is captured instead of the fixture itself, so the builder
        // shares ownership of the store and hands out the same object on each call.
        auto s = store;
        context->provide<RepositoryBuilder<SummaryReportsRepository>>(
            std::make_shared<RepositoryBuilder<SummaryReportsRepository>>(
                RepositoryBuilder<SummaryReportsRepository>{[s] { return s; }}));
        // The builders below capture this copy of the handles by value, so they do not reach back
        // into the fixture. Unlike the summary store, these repositories are made anew on each
        // call and share only the databases.
        const YearSqliteDatabases databases = year.databases();
        context->provide<RepositoryBuilder<FormDataEntryRepository>>(
            std::make_shared<RepositoryBuilder<FormDataEntryRepository>>(RepositoryBuilder<FormDataEntryRepository>{
                [databases] {
                    return std::shared_ptr<FormDataEntryRepository>(
                        new LocalFormDataEntryRepository(*databases.main, *databases.userFormData));
                }}));
        context->provide<RepositoryBuilder<FormControlsRepository>>(
            std::make_shared<RepositoryBuilder<FormControlsRepository>>(RepositoryBuilder<FormControlsRepository>{
                [databases] { return std::make_shared<LocalFormControlsRepository>(*databases.main); }}));
        context->provide<RepositoryBuilder<FormDataPrintStore>>(
            std::make_shared<RepositoryBuilder<FormDataPrintStore>>(RepositoryBuilder<FormDataPrintStore>{[databases] {
                return std::make_shared<LocalFormDataPrintRepository>(*databases.main, *databases.userFormData);
            }}));
        // The screens that get only the context, such as the forms screen, are given no year by
        // the tests, so the session has to carry the same one as the fixture.
        OrvantaSessionData session;
        session.config.year = kYear;
        context->provide<OrvantaSessionScope>(std::make_shared<OrvantaSessionScope>(session));
    }

    // Builds the view model and the screen, shows the screen and returns once the first load is
    // over. With the defaults there is no caller and no limit on organisations; the tests about
    // rights pass both or one of them. Each call replaces the fixture's view model, so vm belongs
    // to the screen made last.
    std::unique_ptr<SummaryReportsScreen> makeScreen(SummaryReportsScreen::Dialogs dialogs = {},
                                                     std::optional<AppUserSession> caller = std::nullopt,
                                                     std::optional<QSet<qint64>> organisations = std::nullopt)
    {
        auto s = store;
        vm = std::make_shared<SummaryReportsViewModel>([s] { return s; }, *executor, kYear, caller, organisations);
        // Set before the first load and before any command, so no assignment can be missed.
        vm->setOnReportAssigned([this](qint64 id) { assignedToSession.append(id); });
        auto screen = std::make_unique<SummaryReportsScreen>(context, vm, dialogs);
        screen->resize(1000, 600);
        // Shown before the checks because isVisible() on a child widget is false as long as its
        // window is hidden.
        screen->show();
        vm->load();
        waitLoaded(*vm);
        return screen;
    }

    // Stores a report next to the one the fixture year already has and returns its id. The sort
    // value places it in the list, so tests that address rows by number give distinct values such
    // as 2, 3 and 4.
    qint64 addReport(const QString &title, const QList<qint64> &composition = {}, int sort = 5)
    {
        return year.addSummaryReport(title, composition, sort);
    }

    // The order of these members matters. The year is created inside the directory, so the
    // directory must come first; destruction runs in reverse, so the view model, context and store
    // go before the executor and the databases, and the directory is removed last.
    QTemporaryDir dir;
    FixtureYear year;
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
    std::shared_ptr<FailingStore> store;
    std::shared_ptr<AppContext> context;
    std::shared_ptr<SummaryReportsViewModel> vm;
    QList<qint64> assignedToSession; // what the view model told the session
};

// A user of the fixture year with the given summary reports.
AppUserSession userOf(FixtureYear &year, const QString &login, AppUserType type, const QList<qint64> &reports)
{
    // Only a supervisor gets the supervisor role in the database; any other type is stored as a
    // plain user.
    const qint64 id =
        year.addUser(login, type == AppUserType::supervisor ? QStringLiteral("supervisor") : QStringLiteral("user"));
    // The assignments are written to the database and also put into the session object returned
    // below. Both must name the same reports, because rights may be read from either side.
    for (qint64 report : reports)
        year.assignUserToSummaryReport(id, report);
    return AppUserSession(id, login, type, {}, reports);
}

} // namespace

TEST_F(SummaryScreensTest, ClicksSelectAsTheKeyboardSays)
{
    addReport(QStringLiteral("Второй"), {}, 2);
    addReport(QStringLiteral("Третий"), {}, 3);
    addReport(QStringLiteral("Четвёртый"), {}, 4);
    auto screen = makeScreen();
    const QList<SummaryReport> &reports = vm->state().reports;
    // Three added reports and the one from the fixture year.
    ASSERT_EQ(reports.size(), 4);
    // Turns row numbers into report ids, so that the cases below can be written in rows while the
    // screen answers in ids.
    const auto ids = [&](std::initializer_list<int> rows) {
        QList<qint64> out;
        for (int r : rows)
            out.append(reports[r].id);
        return out;
    };
    const Qt::KeyboardModifiers none, ctrl(Qt::ControlModifier), shift(Qt::ShiftModifier),
        both(Qt::ControlModifier | Qt::ShiftModifier);
    // Each case is a series of clicks and the selection left at the end. With rows 0, then 2 with
    // Ctrl, then 3 with Shift, the Ctrl click moves the anchor to 2 and the Shift click replaces
    // the selection with 2 to 3, dropping row 0. With Ctrl and Shift together the same range is
    // added, so row 0 stays. In the last case the first Shift click gives 0 to 2, and the second
    // starts from row 2 again, not from row 0.
    const struct {
        const char *name;
        QList<std::pair<int, Qt::KeyboardModifiers>> clicks;
        QList<qint64> expected;
    } cases[] = {
        {"plain click", {{2, none}}, ids({2})},
        {"shift extends from the anchor", {{1, none}, {3, shift}}, ids({1, 2, 3})},
        {"shift after ctrl extends from the ctrl-clicked row", {{0, none}, {2, ctrl}, {3, shift}}, ids({2, 3})},
        {"ctrl+shift adds the range", {{0, none}, {2, ctrl}, {3, both}}, ids({0, 2, 3})},
        {"ctrl toggles", {{0, none}, {1, ctrl}, {0, ctrl}}, ids({1})},
        {"a shift range keeps the anchor", {{2, none}, {0, shift}, {3, shift}}, ids({2, 3})},
    };
    screen->tapReport(2, shift); // no anchor yet: a plain click
    EXPECT_EQ(screen->selection(), ids({2}));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        screen->tapReport(0, none); // a fresh anchor for every case
        screen->tapReport(0, ctrl); // and nothing selected
        for (const auto &[row, modifiers] : c.clicks)
            screen->tapReport(row, modifiers);
        EXPECT_EQ(screen->selection(), c.expected);
    }

    // Two selected: no tree, a hint, and only the commands for several.
    screen->tapReport(0, none);
    screen->tapReport(1, ctrl);
    EXPECT_FALSE(screen->checkTree()->isVisible());
    EXPECT_EQ(screen->treeHint()->text(), QStringLiteral("Выберите ровно один отчёт для редактирования состава."));
    // Recalculation accepts several reports, while showing and exporting need exactly one.
    EXPECT_TRUE(enabled(screen->menuBar(), QStringLiteral("summary_reports_recalculate")));
    EXPECT_FALSE(enabled(screen->menuBar(), QStringLiteral("summary_reports_show")));
    EXPECT_FALSE(enabled(screen->menuBar(), QStringLiteral("summary_reports_export")));
    // One again: the tree with that report's composition.
    screen->tapReport(1, ctrl);
    // The second Ctrl click took row 1 out again, which leaves row 0, the report that came with
    // the fixture year. Its stored composition is the two territories.
    EXPECT_TRUE(screen->checkTree()->isVisible());
    EXPECT_EQ(screen->draft(), (QSet<qint64>{year.ids().territoryNorth, year.ids().territorySouth}));
}

TEST_F(SummaryScreensTest, EmptyListAndListedTitles)
{
    // The fixture year comes with a report, so it is removed before the screen loads the list.
    year.main().execute(QStringLiteral("DELETE FROM summary_reports"));
    // A title of blanks is neither a cancel nor a usable name: the report is still created, and
    // the check further down expects it under the default title.
    std::optional<QString> answer = QStringLiteral("   ");
    SummaryReportsScreen::Dialogs dialogs;
    dialogs.askNewTitle = [&](QWidget *) { return answer; };
    auto screen = makeScreen(dialogs);
    EXPECT_TRUE(screen->listHint()->isVisible());
    EXPECT_EQ(screen->treeHint()->text(), QStringLiteral("Выберите один сводный отчёт, чтобы задать состав учреждений."));
    EXPECT_TRUE(enabled(screen->menuBar(), QStringLiteral("summary_reports_add")));
    for (const char *id : {"summary_reports_delete", "summary_reports_correct", "summary_reports_show",
                           "summary_reports_recalculate", "summary_reports_import", "summary_reports_export"})
        EXPECT_FALSE(enabled(screen->menuBar(), QString::fromLatin1(id))) << id;

    // The spy has to exist before the command starts, or the signal could pass unseen.
    QSignalSpy done(screen.get(), &SummaryReportsScreen::commandFinished);
    screen->onAdd();
    ASSERT_TRUE(done.wait(10000));
    // The end of the command does not promise that the list has been read again, so the reload is
    // awaited separately.
    waitLoaded(*vm);
    ASSERT_EQ(vm->state().reports.size(), 1);
    EXPECT_EQ(vm->state().reports[0].title, QStringLiteral("Сводный отчёт"));

    // Written straight to the store, behind the view model's back; the list can show the new title
    // only after another load.
    store->updateReportHeader(vm->state().reports[0].id, QStringLiteral("Ф47-свод"), QString(), true);
    vm->load();
    waitLoaded(*vm);
    // The listed text is the stored title with a suffix added for display, not the bare title.
    EXPECT_EQ(screen->list()->item(0)->text(), QStringLiteral("Ф47-свод (ф47)"));
}

TEST_F(SummaryScreensTest, DeleteAsksAndEmptiesTheSelection)
{
    const qint64 second = addReport(QStringLiteral("Второй"), {}, 2);
    QString asked;
    SummaryReportsScreen::Dialogs dialogs;
    // Answers yes and keeps the question, so its wording and the count in it can be checked after
    // the command has run.
    dialogs.confirm = [&](QWidget *, const QString &, const QString &text, const QString &, const QString &) {
        asked = text;
        return true;
    };
    auto screen = makeScreen(dialogs);
    screen->tapReport(0, Qt::NoModifier);
    // A plain click on row 0 and a Ctrl click on row 1 select both reports, which is where the 2
    // in the question comes from.
    screen->tapReport(1, Qt::ControlModifier);
    QSignalSpy done(screen.get(), &SummaryReportsScreen::commandFinished);
    screen->onDelete();
    ASSERT_TRUE(done.wait(10000));
    waitLoaded(*vm);
    EXPECT_EQ(asked, QStringLiteral("Удалить 2 отчётов и их рассчитанные данные?"));
    EXPECT_TRUE(screen->selection().isEmpty());
    EXPECT_TRUE(screen->draft().isEmpty());
    EXPECT_TRUE(vm->state().reports.isEmpty());
    // The calculated figures live in another database than the reports themselves, so their
    // removal is checked on its own.
    EXPECT_TRUE(year.userData()
                    .rawQuery(QStringLiteral("SELECT * FROM summary_data WHERE summary_report_id IN (?, ?)"),
                              {year.ids().summaryReport, second})
                    .isEmpty());
}

TEST_F(SummaryScreensTest, ACompositionSaveThatFailsSaysSoAndTheTreeShowsWhatIsStored)
{
    auto screen = makeScreen();
    screen->tapReport(0, Qt::NoModifier);
    const QSet<qint64> stored{year.ids().territoryNorth, year.ids().territorySouth};
    // Makes sure that the starting point is known; otherwise the comparison after the failed save
    // would prove nothing.
    ASSERT_EQ(screen->draft(), stored);

    store->failCompositions = true;
    QSignalSpy changed(vm.get(), &SummaryReportsViewModel::stateChanged);
    // One clinic differs from the two stored territories. A draft that kept the unsaved choice
    // would therefore fail the next check.
    screen->onCompositionChanged({year.ids().orgNorthClinic});
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(screen->draft(), stored);
    EXPECT_EQ(noticeText(screen.get()), QStringLiteral("Не удалось сохранить состав свода: диск переполнен"));

    // Saves land in the order they were made: the last one stands.
    store->failCompositions = false;
    screen->onCompositionChanged({year.ids().orgNorthClinic});
    // Issued without waiting for the save before it, so both are under way together. If they could
    // overtake each other, the clinic alone might be left in the store.
    screen->onCompositionChanged({year.ids().orgSouthHospital, year.ids().orgNorthHospital});
    // The executor finishes the queued saves first, and processEvents() then delivers their
    // results to this thread. Loading comes after both, so it reads the final state.
    executor->drain();
    QCoreApplication::processEvents();
    vm->load();
    waitLoaded(*vm);
    // The ids were given as south, north and come back as north, south: the stored order does not
    // follow the order of the call.
    EXPECT_EQ(vm->state().reports[0].includeAdministration,
              (QList<qint64>{year.ids().orgNorthHospital, year.ids().orgSouthHospital}));
}

TEST_F(SummaryScreensTest, AReportThatLeftTheListIsNoLongerSelected)
{
    const qint64 second = addReport(QStringLiteral("Второй"), {}, 2);
    bool asked = false;
    SummaryReportsScreen::Dialogs dialogs;
    dialogs.confirm = [&](QWidget *, const QString &, const QString &, const QString &, const QString &) {
        asked = true;
        return true;
    };
    auto screen = makeScreen(dialogs);
    screen->tapReport(1, Qt::NoModifier);
    ASSERT_EQ(screen->selection(), QList<qint64>{second});
    // The row is deleted directly in the database, as if someone else had removed the report while
    // it was selected here.
    year.main().execute(QStringLiteral("DELETE FROM summary_reports WHERE id = ?"), {second});
    vm->load();
    waitLoaded(*vm);
    EXPECT_TRUE(screen->selection().isEmpty());
    // Both commands now have an empty selection and must stop before they ask. The confirm
    // callback would answer yes, so a question that slipped through would also start the command.
    screen->onRecalculate();
    screen->onDelete();
    EXPECT_FALSE(asked);
}

TEST_F(SummaryScreensTest, RecalculationRunsInOrderUntilTheFirstFailure)
{
    const qint64 second = addReport(QStringLiteral("Второй"), {year.ids().orgNorthHospital}, 2);
    const qint64 third = addReport(QStringLiteral("Третий"), {}, 3);
    QString question;
    SummaryReportsScreen::Dialogs dialogs;
    dialogs.confirm = [&](QWidget *, const QString &, const QString &text, const QString &, const QString &) {
        question = text;
        return true;
    };
    auto screen = makeScreen(dialogs);
    screen->tapReport(0, Qt::NoModifier);
    // Shift extends from row 0 to row 2, so all three reports are selected.
    screen->tapReport(2, Qt::ShiftModifier);
    QSignalSpy finished(screen.get(), &SummaryReportsScreen::recalculationFinished);
    screen->onRecalculate();
    // Checked before the event loop runs again: the dialog has to be up as soon as the command
    // returns. Once the signal below has come, it may be gone.
    ASSERT_NE(screen->progressDialog(), nullptr);
    EXPECT_EQ(screen->progressDialog()->windowTitle(), QStringLiteral("Пересчитать отчеты"));
    EXPECT_EQ(screen->progressDialog()->text(), QStringLiteral("Суммирование…"));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(question, QStringLiteral("Пересчитать выбранные отчёты?"));
    // The signal's first argument tells whether the whole run succeeded.
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(noticeText(screen.get()), QStringLiteral("Пересчёт отчётов закончен"));
    // The order is that of the list, with the fixture's own report first.
    EXPECT_EQ(store->recalculated, (QList<qint64>{year.ids().summaryReport, second, third}));
    for (const SummaryReport &r : vm->state().reports)
        EXPECT_FALSE(r.needRecalc) << r.id;

    // Emptied so that the next check sees the second run only. The selection is still the same
    // three reports.
    store->recalculated.clear();
    store->failRecalculationOf = second;
    screen->onRecalculate();
    ASSERT_TRUE(finished.wait(10000));
    // The spy keeps the signals of both runs, so the second result is the last entry, not the
    // first.
    EXPECT_FALSE(finished.last().first().toBool());
    // The first report was done, the second failed and the third was never tried. What was
    // finished before the failure stays finished.
    EXPECT_EQ(store->recalculated, QList<qint64>{year.ids().summaryReport});
    EXPECT_EQ(noticeText(screen.get()), QStringLiteral("Не удалось выполнить пересчёт: сбой пересчёта"));
    EXPECT_FALSE(screen->isRecalculating());
}

TEST_F(SummaryScreensTest, ExportOffersToRecalculateAndImportReplacesTheFigures)
{
    // The title holds a colon, a slash and a question mark on purpose, to see how the suggested
    // file name copes with them. The report is new and has no figures yet.
    const qint64 report = addReport(QStringLiteral("Свод: север/юг?"), {year.ids().territoryNorth}, 0);
    QStringList questions;
    QString suggested;
    // Given without an extension, so that the screen has to add one.
    QString chosen = QDir(dir.path()).filePath(QStringLiteral("out"));
    QString picked;
    SummaryReportsScreen::Dialogs dialogs;
    dialogs.confirm = [&](QWidget *, const QString &title, const QString &, const QString &, const QString &) {
        questions << title;
        return true;
    };
    dialogs.pickExportPath = [&](QWidget *, const QString &name) -> std::optional<QString> {
        suggested = name;
        return chosen;
    };
    dialogs.pickImportFile = [&](QWidget *) -> std::optional<QString> { return picked; };
    auto screen = makeScreen(dialogs);
    int row = 0;
    // The row depends on the sort order, so it is looked up by id. The loop has no end check and
    // relies on the report being in the list.
    while (vm->state().reports[row].id != report)
        ++row;
    screen->tapReport(row, Qt::NoModifier);

    QSignalSpy done(screen.get(), &SummaryReportsScreen::commandFinished);
    screen->onExport();
    ASSERT_TRUE(done.wait(10000));
    // There was nothing to export, so the one question offered a recalculation. The callback said
    // yes, and the export went on with the fresh figures.
    EXPECT_EQ(questions, QStringList{QStringLiteral("Нет данных для выгрузки")});
    // Each of the three characters becomes an underscore: "Свод: север/юг?" turns into "Свод_
    // север_юг_", and the extension is added to it.
    EXPECT_EQ(suggested, QStringLiteral("Свод_ север_юг_.rps"));
    const QString written = chosen + QStringLiteral(".rps");
    EXPECT_EQ(noticeText(screen.get()), QStringLiteral("Сохранено: ") + written);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The .rps file names a form by its id, next to the table name. The .rpd row further down has
    // the form's name in that place instead.
    EXPECT_TRUE(bytes.contains(QStringLiteral("\"%1\",\"(1000)\"").arg(year.ids().formF11).toLatin1())) << bytes.constData();

    // Back in after the figures were wiped: the same figures return.
    const QString before =
        year.userData()
            .rawQuery(QStringLiteral("SELECT group_concat(data) AS d FROM (SELECT data FROM summary_data WHERE "
                                     "summary_report_id = ? ORDER BY table_id, \"column\", \"row\")"),
                      {report})
            .first()
            .toString("d");
    // The joined figures were kept in a string beforehand. With the rows gone, an equal string
    // later can only come from the import.
    year.userData().execute(QStringLiteral("DELETE FROM summary_data WHERE summary_report_id = ?"), {report});
    picked = QDir(dir.path()).filePath(QStringLiteral("wrong.txt"));
    screen->onImport();
    // Read straight after the call, without waiting, since the extension is judged at once. The
    // file wrong.txt was never created, so the answer cannot depend on its content.
    EXPECT_EQ(noticeText(screen.get()), QStringLiteral("Укажите файл с расширением .rps или .rpd"));
    // The whole path is put in capitals, then the directory part is put back, because the
    // directory must still be found on a file system that tells case apart. For example
    // /tmp/x/out.rps becomes /tmp/x/OUT.RPS.
    picked = written.toUpper().replace(dir.path().toUpper(), dir.path()); // the name in capitals: «OUT.RPS»
    // On a file system that ignores case the target already exists and the copy is refused. The
    // path then leads to the original file, so the import works either way and the result is not
    // checked.
    QFile::copy(written, picked);
    screen->onImport();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(noticeText(screen.get()), QStringLiteral("Подгрузка выполнена"));
    EXPECT_EQ(year.userData()
                  .rawQuery(QStringLiteral("SELECT group_concat(data) AS d FROM (SELECT data FROM summary_data WHERE "
                                           "summary_report_id = ? ORDER BY table_id, \"column\", \"row\")"),
                            {report})
                  .first()
                  .toString("d"),
              before);

    // A file of another year matches nothing: it says so and changes nothing.
    QFile other(QDir(dir.path()).filePath(QStringLiteral("other.rpd")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // One row in .rpd form, with the form named and the year 2024, while the view model works in
    // 2025.
    other.write("\"5\",\"2024\",\"Ф11\",\"(1000)\",\"3\",\"3\"\r\n");
    other.close();
    picked = other.fileName();
    screen->onImport();
    // The signal comes after a failed command as well, so it marks the end and not success.
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(noticeText(screen.get()),
              QStringLiteral("Ошибка импорта: Не импортировано ни одной строки: проверьте год 2025, соответствие "
                             ".rps/.rpd и имена формы/таблицы."));
}

// These are static or free functions that need no screen, database or event loop, hence a plain
// TEST instead of the fixture.
TEST(SummaryReportsScreenHelpers, StemsClassesKeysAndTrees)
{
    // A title with nothing but blanks would give an empty file name, so a fixed stem takes its
    // place.
    EXPECT_EQ(SummaryReportsScreen::legacyExportStem(QStringLiteral("  ")), QStringLiteral("summary"));
    // The outer blanks are trimmed first, then the slash, colon, question mark and tab each turn
    // into one underscore.
    EXPECT_EQ(SummaryReportsScreen::legacyExportStem(QStringLiteral(" a/b:c?d\te ")), QStringLiteral("a_b_c_d_e"));
    // Three answers are possible: true for .rps, false for .rpd and no value for anything else.
    // Case does not matter, and only the end of the file name counts: in the last path the
    // directory ends in .rps, yet the file is an .rpd.
    const struct {
        const char *path;
        std::optional<bool> rps;
    } files[] = {{"/x/a.rps", true}, {"/x/A.RPD", false}, {"/x/a.txt", std::nullopt}, {"/x.rps/a.rpd", false}};
    for (const auto &f : files)
        EXPECT_EQ(SummaryReportsScreen::classifyLegacyFile(QString::fromLatin1(f.path)), f.rps) << f.path;

    // A form key is "f" and a number, and a table key is "t_" with the form and then the table
    // number. Too few parts, too many parts, letters in place of a number or an empty key give no
    // value instead of a half-filled one.
    const struct {
        const char *key;
        std::optional<FormTreeKey> parsed;
    } keys[] = {{"f12", FormTreeKey{12, std::nullopt}},
                {"t_12_7", FormTreeKey{12, 7}},
                {"t_12_7_1", std::nullopt},
                {"t_12", std::nullopt},
                {"fx", std::nullopt},
                {"t_a_7", std::nullopt},
                {"", std::nullopt}};
    for (const auto &k : keys)
        EXPECT_EQ(parseFormTreeKey(QString::fromLatin1(k.key)), k.parsed) << k.key;

    // A cut tree: a hidden territory gives way to the organisations the user may see.
    const QList<OrganisationTreeNode> tree{
        {1, QStringLiteral("Север"), 0, {{2, QStringLiteral("ЦРБ"), 0, {}}, {3, QStringLiteral("П"), 0, {}}}},
        {4, QStringLiteral("Юг"), 0, {{5, QStringLiteral("Б"), 0, {}}}}};
    // Node 1 is not among the allowed ids, so its allowed child 3 moves up to the top level and
    // child 2 disappears. Node 4 is allowed and keeps its place with child 5 below it.
    const QList<OrganisationTreeNode> cut = filterOrganisationTree(tree, {3, 4, 5});
    ASSERT_EQ(cut.size(), 2);
    EXPECT_EQ(cut[0].id, 3);
    EXPECT_EQ(cut[1].id, 4);
    EXPECT_EQ(cut[1].children.size(), 1);
    QList<qint64> leaves;
    // Selecting node 1 brings in its leaves 2 and 3. Leaf 2 is also selected by itself but is
    // listed once, 5 is a leaf already, and the unknown 99 is passed over.
    for (const OrganisationTreeNode &leaf : organisationLeavesUnderSelection(tree, {1, 2, 5, 99}))
        leaves.append(leaf.id);
    EXPECT_EQ(leaves, (QList<qint64>{2, 3, 5}));
}

TEST_F(SummaryScreensTest, FormsScreenListsEnteredFormsAndRecalculates)
{
    QStringList asked;
    SummaryReportFormsScreen::Dialogs dialogs;
    dialogs.confirm = [&](QWidget *, const QString &, const QString &text) {
        asked << text;
        return true;
    };
    const qint64 report = year.ids().summaryReport;
    SummaryReportFormsScreen screen(context, report, dialogs);
    screen.resize(900, 600);
    screen.show();
    // The screen starts loading without being told to. The spy is made after show() and still
    // catches the signal, because loading ends only once the event loop runs.
    QSignalSpy loaded(&screen, &SummaryReportFormsScreen::loaded);
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(screen.reportTitle(), QStringLiteral("Свод по области"));
    EXPECT_EQ(screen.tree()->visibleKeys(), QStringList{formTreeKey(year.ids().formF11)}); // Ф99 is calculated

    // Two expansions at once read the tables once.
    QSignalSpy tables(&screen, &SummaryReportFormsScreen::tablesLoaded);
    int answered = 0;
    // The second request arrives while the first is still being read. It has to join that read and
    // still get its own answer, hence one signal but two callbacks.
    screen.ensureTablesLoaded(year.ids().formF11, [&] { ++answered; });
    screen.ensureTablesLoaded(year.ids().formF11, [&] { ++answered; });
    ASSERT_TRUE(tables.wait(10000));
    EXPECT_EQ(tables.size(), 1);
    EXPECT_EQ(answered, 2);
    // A table key can be resolved only while the tables of its form are loaded, so this has to
    // come after the wait above.
    screen.select(tableTreeKey(year.ids().formF11, year.ids().tableF11_2000));
    const auto selection = screen.resolveSelection();
    ASSERT_TRUE(selection && selection->table);
    EXPECT_EQ(selection->table->tableName, QStringLiteral("(2000)"));

    // The form of the selection is recalculated: its stored figures become the
    // sums over the report's organisations.
    year.setSummaryCell(report, year.ids().tableF11_1000, 9, 9, 77);
    QSignalSpy finished(&screen, &SummaryReportFormsScreen::recalculationFinished);
    // The selected node is the table (2000), but its whole form is recalculated. That is why the
    // figures of table (1000) can be checked below.
    screen.recalculateSelectedForm();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(asked.last(), QStringLiteral("Пересчитать все таблицы формы «Ф11»?\n\nВведённые ранее данные будут перезаписаны."));
    EXPECT_EQ(noticeText(&screen), QStringLiteral("Пересчёт формы закончен"));
    // The numbered parameters ?1 and ?2 are used in both subqueries, so two bound values are
    // enough.
    const SqlRows sums = year.userData().rawQuery(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM summary_data WHERE summary_report_id = ?1 AND table_id = ?2 AND "
                       "\"column\" = 9) AS stale, (SELECT data FROM summary_data WHERE summary_report_id = ?1 AND "
                       "table_id = ?2 AND \"column\" = 4 AND \"row\" = 4) AS total"),
        {report, year.ids().tableF11_1000});
    EXPECT_EQ(sums.first().toInt("stale"), 0);
    EXPECT_EQ(sums.first().toDouble("total"), 18.0); // 10 + 8
    EXPECT_TRUE(store->loadById(report)->needRecalc); // a form alone leaves the mark

    // Unlike the run for one form, this one covers the whole report and so clears the mark.
    screen.recalculateSummaryReport();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(asked.last(), QStringLiteral("Пересчитать весь отчёт полностью?"));
    EXPECT_FALSE(store->loadById(report)->needRecalc);
}

TEST_F(SummaryScreensTest, FormsScreenOfAMissingReportKeepsItsDefaultTitle)
{
    // No report has this id. Loading must still come to an end and list the forms; the title
    // simply has no value.
    SummaryReportFormsScreen screen(context, 987654);
    screen.show();
    QSignalSpy loaded(&screen, &SummaryReportFormsScreen::loaded);
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_FALSE(screen.reportTitle());
    EXPECT_FALSE(screen.tree()->visibleKeys().isEmpty());
}

// The view model over the server: the same road as locally, with the
// server's rights.
TEST(SummaryReportsRemoteRoad, ComposeRecalculateAndExchangeThroughTheServer)
{
    HttpTestServer::Options options;
    FixtureYear::Ids ids;
    // Builds the fixture year in the directory the server will serve from. The ids are copied out
    // because the year object lives only inside this callback, and the year is closed so that the
    // server opens the databases itself.
    options.prepareRoot = [&ids](const QString &root) {
        FixtureYear y = FixtureYear::create(QDir(root).filePath(QStringLiteral("database/2025")));
        ids = y.ids();
        y.close();
    };
    HttpTestServer server(options);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    auto manager = std::make_shared<OrvantaApiClient>(base, QString());
    manager->loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    SerialExecutor executor;
    // No caller is given, so the view model has no user of its own to judge by, and what may be
    // done is left to the server. The client is captured by shared pointer and lives as long as
    // the builder.
    SummaryReportsViewModel vm([manager] { return std::make_shared<RemoteSummaryReportsRepository>(*manager); },
                               executor, kYear, std::nullopt, std::nullopt);
    vm.load();
    waitLoaded(vm);
    ASSERT_EQ(vm.state().adminTree.size(), 2);

    // The title is sent with blanks around it and is expected back without them.
    ASSERT_EQ(waitFor([&](auto done) { vm.addReport(QStringLiteral(" Север и юг "), done); }), std::nullopt);
    waitLoaded(vm);
    const qint64 report = vm.state().reports.last().id;
    EXPECT_EQ(vm.state().reports.last().title, QStringLiteral("Север и юг"));
    // The northern hospital is chosen both by itself and through its territory. The expected sums
    // below count it once, so a composition that overlaps must not double its figures.
    ASSERT_EQ(waitFor([&](auto done) {
                  vm.saveIncludeAdministration(report, {ids.territoryNorth, ids.orgNorthHospital, ids.orgSouthHospital},
                                               done);
              }),
              std::nullopt);
    ASSERT_EQ(waitFor([&](auto done) { vm.recalculateReports({report}, done); }), std::nullopt);
    LocalDatabase &data = *server.context().databases().userFormData;
    // Flattens a report's figures into one sorted string of table:column:row=value, so that a
    // single comparison covers each cell and its place.
    const auto figures = [&](qint64 id) {
        return data
            .rawQuery(QStringLiteral("SELECT group_concat(v) AS v FROM (SELECT table_id || ':' || \"column\" || ':' || "
                                     "\"row\" || '=' || data AS v FROM summary_data WHERE summary_report_id = ? ORDER "
                                     "BY 1)"),
                      {id})
            .first()
            .toString("v");
    };
    // Works out the same string straight from the entered data, adding up the three hospitals cell
    // by cell. The result is independent of the code that did the recalculation.
    const QString expected =
        data.rawQuery(QStringLiteral("SELECT group_concat(v) AS v FROM (SELECT table_id || ':' || \"column\" || ':' || "
                                     "\"row\" || '=' || SUM(data) AS v FROM \"data\" WHERE year = 2025 AND hospital_id "
                                     "IN (?, ?, ?) GROUP BY table_id, \"column\", \"row\" ORDER BY 1)"),
                      {ids.orgNorthHospital, ids.orgNorthClinic, ids.orgSouthHospital})
            .first()
            .toString("v");
    EXPECT_EQ(figures(report), expected);
    // Without this, two empty strings would count as a match.
    EXPECT_FALSE(expected.isEmpty());

    QByteArray rpd;
    bool exported = false;
    QEventLoop loop;
    // The callback takes two arguments, the bytes and the error, so waitFor() does not fit and the
    // loop is written out. The flag false is passed here and to the import below; both must agree
    // for the bytes to be read as they were written.
    vm.exportLegacySummaryCells(report, false, [&](const QByteArray &bytes, const std::optional<QString> &error) {
        rpd = bytes;
        exported = !error;
        loop.quit();
    });
    loop.exec();
    ASSERT_TRUE(exported);
    data.execute(QStringLiteral("DELETE FROM summary_data WHERE summary_report_id = ?"), {report});
    ASSERT_EQ(waitFor([&](auto done) { vm.importLegacySummaryCells(rpd, false, report, done); }), std::nullopt);
    EXPECT_EQ(figures(report), expected);

    // A plain user may not create or change reports; the failure is the
    // server's own text and nothing changes.
    const AppUserRecord plainUser = server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
    auto plain = std::make_shared<OrvantaApiClient>(base, QString());
    plain->loginValue(QStringLiteral("plain"), QStringLiteral("pw"));
    // The user's own session is given here, along with an empty set of organisations. The requests
    // go out under that user's login, not the manager's.
    SummaryReportsViewModel refused([plain] { return std::make_shared<RemoteSummaryReportsRepository>(*plain); },
                                    executor, kYear, appUserSessionOf(plainUser), QSet<qint64>{});
    EXPECT_EQ(waitFor([&](auto done) { refused.addReport(QStringLiteral("Чужой"), done); }),
              QStringLiteral("Нет доступа: действие доступно только управляющему"));
    EXPECT_EQ(waitFor([&](auto done) { refused.recalculateReports({report}, done); }),
              QStringLiteral("Нет доступа к сводному отчёту"));
    // The fixture's own report and the one the manager added: the refused request left no third
    // one behind.
    EXPECT_EQ(server.context().databases().main->rawQuery(QStringLiteral("SELECT id FROM summary_reports")).size(), 2);
}

TEST_F(SummaryScreensTest, FormsScreenChecksTheSummarysOwnFigures)
{
    const qint64 report = year.ids().summaryReport;
    // Called directly on the store and finished before the screen exists, so the check has figures
    // to look at from the start.
    store->recalculate(report, kYear);
    SummaryReportFormsScreen screen(context, report);
    screen.resize(900, 600);
    screen.show();
    QSignalSpy loaded(&screen, &SummaryReportFormsScreen::loaded);
    ASSERT_TRUE(loaded.wait(10000));

    // Without a selection only the whole check runs.
    QSignalSpy checked(&screen, &SummaryReportFormsScreen::checkFinished);
    screen.runControlCheck(FormEntryControlCheckKind::interTable);
    // A check between tables needs a selected node to start from. With none it returns without
    // starting, so no signal is recorded.
    EXPECT_EQ(checked.size(), 0);
    screen.runControlCheck(FormEntryControlCheckKind::globalAll);
    ASSERT_TRUE(checked.wait(10000));
    EXPECT_EQ(screen.lastCheckKind(), FormEntryControlCheckKind::globalAll);
    // Column 4 of the summed (1000): 3 + 5 against 2 + 1 + 1 + 1.
    const auto failed = std::find_if(screen.violations().begin(), screen.violations().end(),
                                     [&](const FormTableControlViolation &v) {
                                         // Lines marked as not computed are skipped: they carry
                                         // the control's id too, but do not show that it was
                                         // worked out and failed.
                                         return v.controlId == year.ids().controlIntraTableCycle && !v.notComputed;
                                     });
    // The iterators come from separate calls of violations(), so that method has to give access to
    // the same list each time and not a fresh copy.
    EXPECT_NE(failed, screen.violations().end());
    ASSERT_TRUE(screen.violationsWindow()->isOpen());
    EXPECT_EQ(screen.violationsWindow()->caption().contextLabel, QStringLiteral("все формы"));
    EXPECT_EQ(screen.violationsWindow()->caption().entityTitle, QStringLiteral("Свод по области"));
    EXPECT_EQ(screen.violationsWindow()->caption().reportLevelTitle, QStringLiteral("Годовой"));
    EXPECT_TRUE(noticeText(&screen).startsWith(QStringLiteral("Обнаружены ошибки контроля")) ||
                noticeText(&screen).startsWith(QStringLiteral("Контроль:")))
        << noticeText(&screen).toStdString();
    EXPECT_NE(screen.violations()[screen.currentIndex()].controlId, 0); // a data line, not a header

    // The figures made consistent: the check of the form finds nothing.
    year.userData().execute(QStringLiteral("DELETE FROM summary_data WHERE summary_report_id = ?"), {report});
    QSignalSpy tables(&screen, &SummaryReportFormsScreen::tablesLoaded);
    screen.ensureTablesLoaded(year.ids().formF11);
    ASSERT_TRUE(tables.wait(10000));
    // Possible only now that the tables of the form have been read. The selection also supplies
    // the caption label checked at the end.
    screen.select(tableTreeKey(year.ids().formF11, year.ids().tableF11_1000));
    screen.runControlCheck(FormEntryControlCheckKind::interTable);
    ASSERT_TRUE(checked.wait(10000));
    EXPECT_EQ(screen.lastCheckKind(), FormEntryControlCheckKind::interTable);
    EXPECT_EQ(screen.violationsWindow()->caption().contextLabel, QStringLiteral("(1000)"));
}

TEST_F(SummaryScreensTest, AUserComposesOnlyOfTheOrganisationsTheyMaySee)
{
    // What the user may see is passed apart from the session: the southern territory with its
    // hospital, and the northern clinic without its territory.
    auto screen = makeScreen({}, userOf(year, QStringLiteral("plain"), AppUserType::user, {year.ids().summaryReport}),
                             QSet<qint64>{year.ids().territorySouth, year.ids().orgSouthHospital, year.ids().orgNorthClinic});
    ASSERT_EQ(vm->state().reports.size(), 1);
    const QList<OrganisationTreeNode> &tree = vm->state().adminTree;
    ASSERT_EQ(tree.size(), 2); // the hidden northern territory gives way to its visible organisation
    EXPECT_EQ(tree[0].id, year.ids().orgNorthClinic);
    EXPECT_EQ(tree[1].id, year.ids().territorySouth);
    // The southern hospital, which is in the allowed set along with its territory.
    EXPECT_EQ(tree[1].children.size(), 1);
}

TEST_F(SummaryScreensTest, FormsScreenMenuOpensOnFormNodesOnly)
{
    int menus = 0;
    QStringList asked;
    SummaryReportFormsScreen::Dialogs dialogs;
    // Stands in for the context menu: counts how often it opens and always picks the command for
    // recalculating the form.
    dialogs.formMenu = [&](QWidget *, const QPoint &) -> std::optional<QString> {
        ++menus;
        return QStringLiteral("recalculate_form");
    };
    dialogs.confirm = [&](QWidget *, const QString &, const QString &text) {
        asked << text;
        // Answers no, so the question is recorded but the recalculation must not start.
        return false;
    };
    SummaryReportFormsScreen screen(context, year.ids().summaryReport, dialogs);
    screen.show();
    QSignalSpy loaded(&screen, &SummaryReportFormsScreen::loaded);
    ASSERT_TRUE(loaded.wait(10000));
    QSignalSpy tables(&screen, &SummaryReportFormsScreen::tablesLoaded);
    screen.ensureTablesLoaded(year.ids().formF11);
    ASSERT_TRUE(tables.wait(10000));

    const QString tableKey = tableTreeKey(year.ids().formF11, year.ids().tableF11_1000);
    screen.showFormContextMenu(tableKey, QPoint());
    EXPECT_EQ(menus, 0); // a table node: selected, no menu
    // The click still moves the selection to the table, although no menu opens there.
    EXPECT_TRUE(screen.resolveSelection() && screen.resolveSelection()->table);
    screen.showFormContextMenu(formTreeKey(year.ids().formF11), QPoint());
    EXPECT_EQ(menus, 1);
    // One question in all: the click on the table node asked nothing.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Пересчитать все таблицы формы «Ф11»?\n\nВведённые ранее данные будут перезаписаны.")});
    EXPECT_FALSE(screen.isBusy()); // "Нет" runs nothing

    // "Обновить" empties the table cache: the table node no longer resolves.
    screen.select(tableKey);
    screen.load();
    // The spy already holds the first signal, and wait() needs a new one, so this is the end of
    // the reload.
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_TRUE(screen.tablesByForm().isEmpty());
    EXPECT_FALSE(screen.resolveSelection());
}

// A supervisor's new report is hers from the moment it is stored: listed at
// once, assigned in the year, and known to the session for the next visit.
TEST_F(SummaryScreensTest, ACreatedReportStaysInItsCreatorsList)
{
    // With no other reports left, whatever appears in the list later is the one created here.
    year.main().execute(QStringLiteral("DELETE FROM summary_reports"));
    const AppUserSession creator = userOf(year, QStringLiteral("north"), AppUserType::supervisor, {});
    SummaryReportsScreen::Dialogs dialogs;
    dialogs.askNewTitle = [](QWidget *) { return std::optional<QString>(QStringLiteral("Свод по Северному району")); };
    auto screen = makeScreen(dialogs, creator);
    ASSERT_TRUE(screen->listHint()->isVisible());

    QSignalSpy done(screen.get(), &SummaryReportsScreen::commandFinished);
    screen->onAdd();
    ASSERT_TRUE(done.wait(10000));
    waitLoaded(*vm);
    ASSERT_EQ(vm->state().reports.size(), 1);
    const SummaryReport created = vm->state().reports[0];
    EXPECT_EQ(created.title, QStringLiteral("Свод по Северному району"));
    EXPECT_FALSE(screen->listHint()->isVisible());
    EXPECT_EQ(screen->list()->count(), 1);
    // Exactly one id was passed to the callback that makeScreen() installs, so the session is told
    // once and about the right report.
    EXPECT_EQ(assignedToSession, QList<qint64>{created.id});
    EXPECT_EQ(year.main()
                  .rawQuery(QStringLiteral("SELECT 1 FROM user_summary_reports WHERE user_id = ? AND summary_report_id = ?"),
                            {*creator.id(), created.id})
                  .size(),
              1);
    // She may go on with it: its composition is hers to set.
    screen->tapReport(0, Qt::NoModifier);
    bool saved = false;
    // The creator's session was made with an empty list of reports. The save can succeed only if
    // the assignment made on creation counts from now on.
    vm->saveIncludeAdministration(created.id, {year.ids().territoryNorth}, [&](const std::optional<QString> &error) {
        // The streamed part is evaluated only when the expectation fails, that is when there is an
        // error, so the empty optional is not dereferenced.
        EXPECT_FALSE(error) << error->toStdString();
        saved = true;
    });
    // Keeps the event loop running until the callback has set the flag, as the save is answered
    // later.
    QTRY_VERIFY_WITH_TIMEOUT(saved, 10000);
}

// A plain user sees her reports and works their figures, but what the store
// would refuse her is not offered, and the store refuses it when asked.
TEST_F(SummaryScreensTest, APlainUserIsOfferedOnlyWhatSheMayDo)
{
    const qint64 report = year.ids().summaryReport;
    const AppUserSession plain = userOf(year, QStringLiteral("plain"), AppUserType::user, {report});
    // No limit on organisations is passed, so whatever is barred here comes from the type of user
    // alone.
    auto screen = makeScreen({}, plain);
    ASSERT_EQ(vm->state().reports.size(), 1);
    screen->tapReport(0, Qt::NoModifier);
    for (const char *id : {"summary_reports_add", "summary_reports_delete", "summary_reports_correct",
                           "summary_reports_import"})
        EXPECT_FALSE(enabled(screen->menuBar(), QString::fromLatin1(id))) << id;
    for (const char *id : {"summary_reports_show", "summary_reports_recalculate", "summary_reports_export"})
        EXPECT_TRUE(enabled(screen->menuBar(), QString::fromLatin1(id))) << id;
    // The composition is there to browse; a tick changes nothing and says why.
    ASSERT_TRUE(screen->checkTree()->isVisible());
    // The stored composition is read before anything is tried and compared with the row again at
    // the end.
    const QString composition =
        year.main().rawQuery(QStringLiteral("SELECT include_administration FROM summary_reports WHERE id = ?"), {report})
            .first()
            .toString("include_administration");
    const QSet<qint64> shown = screen->draft();
    // Opening a branch is only browsing and has to work even though the ticks are locked.
    screen->checkTree()->toggleExpanded(year.ids().territoryNorth);
    EXPECT_TRUE(screen->checkTree()->expandedIds().contains(year.ids().territoryNorth));
    // Copied as a value before the click, since the row itself may be rebuilt by it.
    const std::optional<bool> box = screen->checkTree()->rowFor(year.ids().territoryNorth)->box;
    screen->checkTree()->clickBox(year.ids().territoryNorth);
    EXPECT_EQ(screen->draft(), shown);
    EXPECT_EQ(screen->checkTree()->rowFor(year.ids().territoryNorth)->box, box);
    EXPECT_EQ(noticeText(screen.get()), QStringLiteral("Нет доступа: действие доступно только управляющему"));

    // Asked all the same, the store says no and keeps everything.
    const struct {
        // The commands go straight to the view model, past the disabled menu, so a refusal here
        // does not depend on the buttons. The import is given bytes that are no valid file, and
        // the answer is still about rights: they are looked at before the content.
        const char *what;
        std::function<void(SummaryReportsViewModel::Done)> command;
    } refused[] = {
        {"add", [&](SummaryReportsViewModel::Done d) { vm->addReport(QStringLiteral("Мой"), d); }},
        {"correct", [&](SummaryReportsViewModel::Done d) { vm->correctReport(report, QStringLiteral("Иной"), {}, false, d); }},
        {"composition", [&](SummaryReportsViewModel::Done d) { vm->saveIncludeAdministration(report, {}, d); }},
        {"delete", [&](SummaryReportsViewModel::Done d) { vm->deleteReports({report}, d); }},
        {"import", [&](SummaryReportsViewModel::Done d) { vm->importLegacySummaryCells("x", true, report, d); }},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(waitFor(r.command), QStringLiteral("Нет доступа: действие доступно только управляющему"));
    }
    const SqlRows stored =
        year.main().rawQuery(QStringLiteral("SELECT title, include_administration FROM summary_reports"));
    // Exactly one row shows that neither the creation nor the deletion took effect.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().toString("include_administration"), composition);
    // The figures are still there as well, so the refused deletion did not clear them on its way.
    EXPECT_FALSE(year.userData()
                     .rawQuery(QStringLiteral("SELECT 1 FROM summary_data WHERE summary_report_id = ?"), {report})
                     .isEmpty());
    // Recalculating her own report is hers to do.
    EXPECT_EQ(waitFor([&](SummaryReportsViewModel::Done d) { vm->recalculateReports({report}, d); }), std::nullopt);
}
