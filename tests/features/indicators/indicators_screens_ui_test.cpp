/*
 * Drives the screens and view models that calculate, list and edit methodologies, against a small
 * year database built in a temporary directory. The fixture hands the view models builders for the
 * repository and the cell reader plus one serial executor; they work on that executor, and the
 * tests wait for the resulting state. Tests that need a fixed order of events block the executor
 * with a promise and act while the work is queued. Expected numbers follow from the cells and axis
 * sizes written in SetUp, so a change there has to be carried through the assertions. The last
 * test stands apart and checks a plain text function on a state made by hand.
 */
#include "features/indicators/data/local_indicators_repository.h"
#include "features/indicators/data/local_report_cell_data_support.h"
#include "features/indicators/presentation/indicator_editor_view_model.h"
#include "features/indicators/presentation/indicator_methodology_editor_grid.h"
#include "features/indicators/presentation/indicator_methodology_editor_screen.h"
#include "features/indicators/presentation/indicators_output_screen.h"
#include "features/indicators/presentation/indicators_output_view_model.h"
#include "features/indicators/presentation/methodology_tree_screen.h"
#include "features/indicators/presentation/methodology_tree_view_model.h"

#include "core/async/serial_executor.h"
#include "core/utils/app_error.h"
#include "shared/app/app_context.h"
#include "shared/presentation/read_only_table/orvanta_read_only_table_overlay_controller.h"
#include "shared/presentation/tree/orvanta_tree_view.h"
#include "support/fixture_year.h"
#include "support/gtest_qt_printers.h"
#include "support/ui_wait.h"
#include "worksheet_view/view/worksheet.h"
#include "worksheet_view/view/worksheet_controller.h"

#include <QApplication>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

// A small year: form Ф11 table (1000) with X in column 1 and Y in column 2
// of data row 1 for two organisations of one territory, a third organisation
// elsewhere, and a methodology "Койки" under the section "Раздел".
class IndicatorsScreens : public ::testing::Test {
protected:
    // Runs before each fixture test, so each one gets its own directory, database and ids. The
    // year comes first because the builders and the inserts below take their databases from it.
    void SetUp() override
    {
        year = std::make_unique<FixtureYear>(FixtureYear::createEmpty(dir.path()));
        auto db = year->databases().main;
        // A builder makes a new repository over the same database on each call. Tests can
        // therefore change the store through a repository of their own, and can swap a builder for
        // one that throws.
        repositories.build = [db] { return std::make_shared<LocalIndicatorsRepository>(db); };
        const YearSqliteDatabases pair = year->databases();
        cells.build = [pair] { return std::make_shared<LocalReportCellDataSupport>(*pair.main, *pair.userFormData); };
        const qint64 form = year->addForm(QStringLiteral("Ф11"), QStringLiteral("Форма"), 0);
        table = year->addTable(form, QStringLiteral("(1000)"), QStringLiteral("Т"), 1, 1, 4, 4, true);
        territory = year->addAdministration(QStringLiteral("Район"), std::nullopt, 0, 0);
        a = year->addAdministration(QStringLiteral("Первая"), territory, 0, 0);
        b = year->addAdministration(QStringLiteral("Вторая"), territory, 0, 1);
        other = year->addAdministration(QStringLiteral("Чужая"), std::nullopt, 0, 1);
        // The quotient X/Y is 6/2 = 3 for the first organisation and 4/2 = 2 for the second.
        // Together they give (6 + 4)/(2 + 2) = 2.5, which tells a quotient of sums from a sum of
        // quotients, 5.
        year->setCellAt(a, table, 1, 1, 6);
        year->setCellAt(a, table, 1, 2, 2);
        year->setCellAt(b, table, 1, 1, 4);
        year->setCellAt(b, table, 1, 2, 2);
        // Deliberately out of scale: if this organisation slipped into the total, the quotient
        // would become 1010/5 = 202 instead of 2.5.
        year->setCellAt(other, table, 1, 1, 1000);
        year->setCellAt(other, table, 1, 2, 1);
        LocalIndicatorsRepository repo(db);
        section = repo.insert(std::nullopt, QStringLiteral("Раздел"));
        methodology = repo.insert(section, QStringLiteral("Койки"));
        // Axis index 0 is the header band: row 0 carries the corner text, and the data row and
        // columns count from 1. The sizes 52 and 140 are the starting points of the resize test,
        // which expects 52 + 30 = 82 and 140 + 40 = 180.
        repo.upsertAxisTitle(methodology, IndicatorTitleAxisType::row, 0, QStringLiteral("Показатель"), 36);
        repo.upsertAxisTitle(methodology, IndicatorTitleAxisType::row, 1, QStringLiteral("Оборот"), 52);
        repo.upsertAxisTitle(methodology, IndicatorTitleAxisType::column, 1, QStringLiteral("X/Y"), 140);
        repo.upsertAxisTitle(methodology, IndicatorTitleAxisType::column, 2, QStringLiteral("X"), 140);
        // Cell (1, 1) divides two cells of the table and cell (1, 2) reads the numerator alone, so
        // the matrix shows both the quotient and the sum behind it.
        repo.upsertFormulaCell(methodology, 1, 1, QStringLiteral("Ф11Т[1000]СТР1ГР1/Ф11Т[1000]СТР1ГР2"));
        repo.upsertFormulaCell(methodology, 1, 2, QStringLiteral("Ф11Т[1000]СТР1ГР1"));
    }

    // Returns a shown screen whose view model has finished loading. Anything the lists should
    // contain, such as a summary report or a second methodology, has to be in the database before
    // this call. The wait uses EXPECT because the fatal ASSERT macros cannot be used in a function
    // that returns a value.
    std::unique_ptr<IndicatorsOutputScreen> openOutput(IndicatorsAccess access = {})
    {
        auto *vm = new IndicatorsOutputViewModel(repositories, cells, executor, year->year(), access);
        auto screen = std::make_unique<IndicatorsOutputScreen>(std::make_shared<AppContext>(), vm);
        screen->resize(1200, 800);
        screen->show();
        vm->load();
        EXPECT_TRUE(waitUntil([vm] { return vm->ready() != nullptr; }));
        return screen;
    }
    // findChild searches the screen's QObject descendants, so this relies on the screen having
    // taken the view model given to it as a child. The pointer must not be used after the screen
    // is gone.
    static IndicatorsOutputViewModel *vmOf(IndicatorsOutputScreen &screen)
    {
        return screen.findChild<IndicatorsOutputViewModel *>();
    }

    // Members are destroyed in reverse order of declaration, so the builders, the executor and the
    // year go before the directory that holds the database files. Keep the directory first.
    QTemporaryDir dir;
    std::unique_ptr<FixtureYear> year;
    // Shared by the view models and the tests. Tasks run one after another, away from the test's
    // thread, which is why a task that waits holds back whatever is submitted after it without
    // freezing the test.
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
    RepositoryBuilder<IndicatorsRepository> repositories;
    RepositoryBuilder<ReportCellDataSupport> cells;
    qint64 table = 0, territory = 0, a = 0, b = 0, other = 0, section = 0, methodology = 0;
};

} // namespace

TEST_F(IndicatorsScreens, OutputCalculatesTheQuotientOfSumsAndBreaksACellDown)
{
    auto screen = openOutput();
    IndicatorsOutputViewModel *vm = vmOf(*screen);
    // A methodology is offered under its path: the section title and its own title, joined by a
    // slash.
    ASSERT_EQ(vm->ready()->methodologyOptions,
              (QList<MethodologyOption>{{methodology, QStringLiteral("Раздел / Койки")}}));
    // With no object chosen the refusal is immediate, so the message can be checked without
    // waiting.
    vm->calculate();
    EXPECT_EQ(vm->ready()->message, std::optional<QString>(QStringLiteral("Не выбран объект в разрезе")));
    vm->setEntityChecked(true, {a, b});
    vm->calculate();
    // The button is disabled within the call to calculate, before any result can have come back,
    // so a second press cannot start a parallel run.
    EXPECT_FALSE(screen->calculateButton()->isEnabled());
    ASSERT_TRUE(waitUntil([vm] { return vm->ready() && !vm->ready()->calculating; }));
    // Rows are split by line breaks and columns by tabs. The sums are X = 6 + 4 = 10 and Y = 2 + 2
    // = 4, hence 2.50 beside 10.
    EXPECT_EQ(screen->matrixText(), QStringLiteral("Показатель\tX/Y\tX\nОборот\t2.50\t10"));
    EXPECT_EQ(vm->ready()->calculationHospitalIds, (QList<qint64>{a, b}));

    // Matrix position (1, 1) is the row «Оборот» and the column X/Y. Its breakdown evaluates the
    // formula for each organisation separately, 6/2 = 3 and 4/2 = 2, so the rows do not add up to
    // the 2.50 in the matrix.
    screen->selectMatrixAt(1, 1);
    screen->breakdown(IndicatorsOutputBreakdownKind::cell);
    ASSERT_TRUE(waitUntil([&] { return screen->breakdownPanel()->data().has_value(); }));
    EXPECT_EQ(screen->breakdownPanel()->data()->title, QStringLiteral("Разбивка: Оборот × X/Y"));
    EXPECT_EQ(screen->breakdownPanel()->data()->rows,
              (QList<QStringList>{{QStringLiteral("Первая"), QStringLiteral("3")},
                                  {QStringLiteral("Вторая"), QStringLiteral("2")}}));
}

TEST_F(IndicatorsScreens, OutputOffersAndSumsOnlyWhatTheUserMaySee)
{
    IndicatorsAccess access;
    // The second organisation is left out although its territory is allowed: permission for a
    // territory does not extend to the organisations under it.
    access.administrationIds = QSet<qint64>{territory, a};
    // An empty set hides the report added below, even though that report covers an allowed
    // territory.
    access.summaryReportIds = QSet<qint64>{};
    year->addSummaryReport(QStringLiteral("Свод"), {territory});
    auto screen = openOutput(access);
    IndicatorsOutputViewModel *vm = vmOf(*screen);
    // A reference into the current state, so it is read here, before the choice below changes that
    // state.
    const auto &roots = vm->ready()->administrationRoots;
    ASSERT_EQ(roots.size(), 1);
    ASSERT_EQ(roots[0].children.size(), 1);
    EXPECT_EQ(roots[0].children[0].id, a);
    EXPECT_TRUE(vm->ready()->summaryReports.isEmpty());
    // The territory resolves to its organisations, cut to the allowed ones.
    vm->setEntityChecked(true, {territory});
    vm->calculate();
    ASSERT_TRUE(waitUntil([vm] { return vm->ready() && !vm->ready()->calculating; }));
    // Choosing the territory yields the first organisation alone, so the matrix holds 6/2 = 3 and
    // 6. With the second one included it would read 2.50 and 10.
    EXPECT_EQ(vm->ready()->calculationHospitalIds, QList<qint64>{a});
    EXPECT_EQ(screen->matrixText(), QStringLiteral("Показатель\tX/Y\tX\nОборот\t3\t6"));
}

TEST_F(IndicatorsScreens, AResultForChoicesChangedMeanwhileIsDropped)
{
    auto screen = openOutput();
    IndicatorsOutputViewModel *vm = vmOf(*screen);
    vm->setEntityChecked(true, {a});
    // Hold the executor so that the calculation lands after the new choice.
    std::promise<void> release;
    // A shared future can be copied into the task's closure, which a plain std::future cannot. The
    // task then waits until the promise is fulfilled.
    auto gate = release.get_future().share();
    executor->submit([gate] { gate.wait(); });
    // Queued behind the gate with the first organisation as its choice. The second is added while
    // it waits, so the result answers a question that is no longer asked.
    vm->calculate();
    vm->setEntityChecked(true, {b});
    // Has to come before the wait below: until the gate opens the calculation cannot finish and
    // the flag stays raised.
    release.set_value();
    ASSERT_TRUE(waitUntil([vm] { return vm->ready() && !vm->ready()->calculating; }));
    // The dropped result still ends the calculating state, so the controls do not stay locked.
    // Checking the second organisation added it to the choice instead of replacing it.
    EXPECT_FALSE(vm->ready()->matrix.has_value());
    EXPECT_EQ(vm->ready()->selectedEntityIds, (QSet<qint64>{a, b}));
}

TEST_F(IndicatorsScreens, AMethodologyChosenWhileCalculatingIsSelectedWithoutASecondCalculation)
{
    // Inserted before the screen loads, so that it appears among the options. It has no formulas;
    // the test needs it just as another thing to choose.
    LocalIndicatorsRepository(year->databases().main).insert(section, QStringLiteral("Оборот коек"));
    auto screen = openOutput();
    IndicatorsOutputViewModel *vm = vmOf(*screen);
    vm->setEntityChecked(true, {a});
    vm->selectMethodology(methodology);
    QCoreApplication::processEvents();
    // Takes the id from the loaded options, which also proves that the screen offers the new
    // methodology. Zero stands for not found and is ruled out by the assertion.
    const qint64 second = [&] {
        for (const MethodologyOption &option : vm->ready()->methodologyOptions)
            if (option.id != methodology)
                return option.id;
        return qint64(0);
    }();
    ASSERT_NE(second, 0);
    // Rows of the methodology tree are addressed by a text key, here the prefix followed by the
    // methodology's id.
    const QString key = QStringLiteral("m_") + QString::number(second);
    struct Gesture {
        const char *name;
        std::function<void()> run;
    };
    const QList<Gesture> gestures = {
        {"tap", [&] { screen->methodologyTree()->clickRow(key, OrvantaTreeView::Region::title); }},
        {"double tap", [&] { screen->methodologyTree()->doubleClickRow(key); }},
    };
    for (const Gesture &gesture : gestures) {
        // Each turn starts from the first methodology again, since the previous gesture left the
        // second one selected.
        vm->selectMethodology(methodology);
        // A new promise for each turn, because a promise can be fulfilled once. While its gate is
        // closed the calculation is certain to be running when the gesture arrives.
        std::promise<void> release;
        auto gate = release.get_future().share();
        executor->submit([gate] { gate.wait(); });
        vm->calculate();
        ASSERT_TRUE(vm->ready()->calculating) << gesture.name;
        gesture.run();
        EXPECT_EQ(vm->ready()->selectedMethodologyId, std::optional<qint64>(second)) << gesture.name;
        EXPECT_TRUE(vm->ready()->calculating) << gesture.name << ": still the first calculation";
        release.set_value();
        ASSERT_TRUE(waitUntil([vm] { return vm->ready() && !vm->ready()->calculating; })) << gesture.name;
        // A second calculation would have left the new methodology's matrix.
        EXPECT_FALSE(vm->ready()->matrix.has_value()) << gesture.name << ": the result was for the other methodology";
    }
}

namespace {

// Cells read from a store that fails once `fail` is raised.
class FailingCells final : public LocalReportCellDataSupport {
public:
    // The flag is shared by pointer because the builder may create several readers, and the test
    // must be able to switch them all from outside. It is atomic because the test sets it on its
    // own thread while reads may run on the executor's.
    FailingCells(LocalDatabase &main, LocalDatabase &userData, std::shared_ptr<std::atomic<bool>> fail)
        : LocalReportCellDataSupport(main, userData), _fail(std::move(fail))
    {
    }
    // Checks before delegating, so a raised flag stops the read before the database is touched.
    // Both overrides do this, which lets the sums of a calculation and the values by organisation
    // fail in the same way.
    FormulaCellValues loadCellValuesSummedForHospitals(const QList<qint64> &h, qint64 t, int y) const override
    {
        check();
        return LocalReportCellDataSupport::loadCellValuesSummedForHospitals(h, t, y);
    }
    QHash<qint64, FormulaCellValues> loadCellValuesByHospital(const QList<qint64> &h, qint64 t, int y,
                                                              const std::optional<QSet<QString>> &keys) const override
    {
        check();
        return LocalReportCellDataSupport::loadCellValuesByHospital(h, t, y, keys);
    }

private:
    // The flag is looked at on each read, not at construction, so lowering it makes a reader that
    // already exists work again.
    void check() const
    {
        if (*_fail)
            throw AppError::io(QStringLiteral("Файл данных недоступен"));
    }
    std::shared_ptr<std::atomic<bool>> _fail;
};

} // namespace

TEST_F(IndicatorsScreens, OutputEdgeCasesSayWhatIsMissingAndKeepTheScreenUsable)
{
    // A store that cannot even list the methodologies: the screen shows the error.
    {
        RepositoryBuilder<IndicatorsRepository> broken;
        // Throws while the repository is being built, so the failure comes before any query. The
        // view model has to turn it into its error state and keep the text of the exception.
        broken.build = []() -> std::shared_ptr<IndicatorsRepository> {
            throw AppError::io(QStringLiteral("База недоступна"));
        };
        IndicatorsOutputViewModel vm(broken, cells, executor, year->year(), {});
        vm.load();
        ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<IndicatorsOutputError>(vm.state()); }));
        EXPECT_TRUE(std::get<IndicatorsOutputError>(vm.state()).message.contains(QStringLiteral("База недоступна")));
        vm.calculate(); // nothing to calculate on: no crash, the error stays
        EXPECT_TRUE(std::holds_alternative<IndicatorsOutputError>(vm.state()));
    }

    // No methodology at all: nothing is selected and calculating says so.
    {
        // A second, empty year supplies the methodologies, while the cells still come from the
        // fixture's year.
        QTemporaryDir emptyDir;
        FixtureYear empty = FixtureYear::createEmpty(emptyDir.path());
        const auto db = empty.databases().main;
        RepositoryBuilder<IndicatorsRepository> none;
        none.build = [db] { return std::make_shared<LocalIndicatorsRepository>(db); };
        IndicatorsOutputViewModel vm(none, cells, executor, year->year(), {});
        vm.load();
        ASSERT_TRUE(waitUntil([&] { return vm.ready() != nullptr; }));
        EXPECT_FALSE(vm.ready()->selectedMethodologyId);
        // With an object chosen, the methodology is all that is missing, so the message has to be
        // the one about it and not the one about the object. The refusal is immediate and the
        // calculating flag never stays up.
        vm.setEntityChecked(true, {a});
        vm.calculate();
        EXPECT_EQ(vm.ready()->message, std::optional<QString>(QStringLiteral("Не выбрана методика")));
        EXPECT_FALSE(vm.ready()->calculating);
    }

    auto fail = std::make_shared<std::atomic<bool>>(false);
    const YearSqliteDatabases pair = year->databases();
    // Replaced before the screen is opened, because the view model receives the builder in its
    // constructor. The flag starts lowered, so the screen loads normally.
    cells.build = [pair, fail] { return std::make_shared<FailingCells>(*pair.main, *pair.userFormData, fail); };
    auto screen = openOutput();
    IndicatorsOutputViewModel *vm = vmOf(*screen);

    // A type no organisation belongs to.
    const qint64 lonelyType = year->addMedicalType(QStringLiteral("Пустой тип"), 9);
    // The type was added after the screen had loaded; its id goes straight to the view model, so
    // the choice does not depend on the list on screen. No organisation resolves from it, and the
    // run ends with a message and without a matrix.
    vm->selectSlice(IndicatorsViewSlice::medicalType);
    vm->setEntityChecked(true, {lonelyType});
    vm->calculate();
    ASSERT_TRUE(waitUntil([vm] { return vm->ready() && !vm->ready()->calculating; }));
    EXPECT_EQ(vm->ready()->message, std::optional<QString>(QStringLiteral("Нет учреждений для выбранного разреза")));
    EXPECT_FALSE(vm->ready()->matrix);
    EXPECT_TRUE(screen->calculateButton()->isEnabled());

    // A calculation whose cells cannot be read ends with the store's message
    // and leaves the controls usable; the next one succeeds.
    vm->selectSlice(IndicatorsViewSlice::lpu);
    // The choice is made anew after the switch of slice. It then survives the failed run below,
    // since the successful run repeats calculate without choosing again.
    vm->setEntityChecked(true, {a, b});
    *fail = true;
    vm->calculate();
    ASSERT_TRUE(waitUntil([vm] { return vm->ready() && !vm->ready()->calculating; }));
    ASSERT_TRUE(vm->ready()->message);
    EXPECT_TRUE(vm->ready()->message->contains(QStringLiteral("Файл данных недоступен")));
    EXPECT_FALSE(vm->ready()->matrix);
    EXPECT_TRUE(screen->calculateButton()->isEnabled());
    *fail = false;
    vm->calculate();
    ASSERT_TRUE(waitUntil([vm] { return vm->ready() && !vm->ready()->calculating; }));
    ASSERT_TRUE(vm->ready()->matrix);
    // A success clears the message of the failure before it; otherwise a good matrix would stand
    // beside an old error.
    EXPECT_FALSE(vm->ready()->message);

    // A breakdown whose reads fail reports through its error road.
    *fail = true;
    // Either callback ends the wait, so a table delivered by mistake fails the assertion below
    // quickly instead of running into the timeout.
    std::optional<QString> breakdownError;
    bool gotTable = false;
    vm->loadLpuBreakdownByLpu(1, IndicatorsOutputBreakdownKind::cell, 1,
                              [&](std::optional<IndicatorsLpuBreakdownTable>) { gotTable = true; },
                              [&](const QString &m) { breakdownError = m; });
    ASSERT_TRUE(waitUntil([&] { return breakdownError.has_value() || gotTable; }));
    ASSERT_TRUE(breakdownError);
    EXPECT_TRUE(breakdownError->contains(QStringLiteral("Файл данных недоступен")));
    *fail = false;
    // Without the axes a breakdown needs there is no table, at once.
    std::optional<std::optional<IndicatorsLpuBreakdownTable>> noAxis;
    // The outer optional tells whether the callback ran, the inner one whether it brought a table.
    // There is no wait before the check, so the callback has to run within the call itself.
    vm->loadLpuBreakdownByLpu(std::nullopt, IndicatorsOutputBreakdownKind::cell, 1,
                              [&](std::optional<IndicatorsLpuBreakdownTable> t) { noAxis = t; }, {});
    ASSERT_TRUE(noAxis);
    EXPECT_FALSE(noAxis->has_value());

    // A formula naming a table the year lacks: the matrix carries the message,
    // and no breakdown is offered for it.
    LocalIndicatorsRepository(year->databases().main)
        .upsertFormulaCell(methodology, 1, 1, QStringLiteral("Ф99Т[5]СТР1ГР1"));
    // The view model is not loaded again after the formula was changed, so this also shows that
    // calculate reads the formulas from the store and does not use those of the earlier run.
    vm->calculate();
    ASSERT_TRUE(waitUntil([vm] { return vm->ready() && !vm->ready()->calculating; }));
    ASSERT_TRUE(vm->ready()->message);
    EXPECT_TRUE(vm->ready()->message->startsWith(QStringLiteral("Не найдена таблица: форма Ф99")))
        << vm->ready()->message->toStdString();
    // Unlike a failed read, which leaves no matrix, a formula that cannot be resolved yields a
    // matrix marked as having an error, together with the message.
    ASSERT_TRUE(vm->ready()->matrix);
    EXPECT_TRUE(vm->ready()->matrix->hasError());
    std::optional<std::optional<IndicatorsLpuBreakdownTable>> refused;
    // Asks for the same breakdown as before; now it is refused at once, with an empty table and no
    // call to the store's error path to wait for.
    vm->loadLpuBreakdownByLpu(1, IndicatorsOutputBreakdownKind::cell, 1,
                              [&](std::optional<IndicatorsLpuBreakdownTable> t) { refused = t; }, {});
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->has_value());
}

TEST_F(IndicatorsScreens, TreeScreenAddsRenamesAndDeletes)
{
    auto *vm = new MethodologyTreeViewModel(repositories, executor);
    MethodologyTreeScreen screen(std::make_shared<AppContext>(), vm);
    screen.show();
    vm->load();
    ASSERT_TRUE(waitUntil([vm] { return vm->ready() != nullptr; }));
    // A name of blanks adds nothing. The end of the test proves it: once the one section is
    // deleted, no root is left.
    vm->addRoot(QStringLiteral("   "));
    vm->select(section);
    // The title is trimmed before it is stored. The parent is passed explicitly, and the selection
    // stays on the section after the child is added.
    vm->addChild(vm->ready()->roots[0].record, QStringLiteral("  Новая  "));
    ASSERT_TRUE(waitUntil([vm] { return vm->ready() && vm->ready()->roots[0].children.size() == 2; }));
    EXPECT_EQ(vm->ready()->selectedId, std::optional<qint64>(section));
    EXPECT_EQ(vm->ready()->roots[0].children[1].record.title, QStringLiteral("Новая"));
    EXPECT_EQ(screen.nameField()->toPlainText(), QStringLiteral("Раздел"));
    // The slash, the colon and the question mark each become an underscore while the space stays.
    // A title of blanks gives no usable name, so a fixed one is proposed.
    EXPECT_EQ(MethodologyTreeScreen::proposedFileName(QStringLiteral("A/B: C?")), QStringLiteral("A_B_ C_.stt"));
    EXPECT_EQ(MethodologyTreeScreen::proposedFileName(QStringLiteral("  ")), QStringLiteral("methodology.stt"));

    // The selected methodology lies inside the section being deleted. The whole subtree goes, and
    // the selection must be cleared because its node no longer exists.
    vm->select(methodology);
    vm->deleteNode(section);
    ASSERT_TRUE(waitUntil([vm] { return vm->ready() && vm->ready()->roots.isEmpty(); }));
    EXPECT_EQ(vm->ready()->selectedId, std::nullopt);
}

// Adding and deleting show the loading state once the change has taken;
// renaming keeps the tree on screen.
TEST_F(IndicatorsScreens, TreeChangesPassThroughLoadingOnlyWhereTheyReloadTheTree)
{
    auto *vm = new MethodologyTreeViewModel(repositories, executor);
    MethodologyTreeScreen screen(std::make_shared<AppContext>(), vm);
    vm->load();
    ASSERT_TRUE(waitUntil([vm] { return vm->ready() != nullptr; }));
    QStringList seen;
    // Connected after the first load, so the states of that load are not recorded. The state is
    // read at the moment of the signal; reading it later would lose a short Loading.
    QObject::connect(vm, &MethodologyTreeViewModel::stateChanged, vm, [&] {
        seen << (std::holds_alternative<MethodologyTreeLoading>(vm->state()) ? QStringLiteral("Loading")
                 : vm->ready()                                                ? QStringLiteral("Ready")
                                                                              : QStringLiteral("Other"));
    });
    struct Step {
        const char *name;
        std::function<void()> run;
        QStringList states;
    };
    // The steps build on each other and run in this order. Each action looks at the tree when it
    // runs, not when the list is made, because the steps before it have replaced the loaded state.
    const QList<Step> steps = {
        {"add a root", [&] { vm->addRoot(QStringLiteral("Второй раздел")); }, {"Loading", "Ready"}},
        {"add a child", [&] { vm->addChild(vm->ready()->roots[0].record, QStringLiteral("Новая")); },
         {"Loading", "Ready"}},
        {"rename", [&] { vm->saveTitle(section, QStringLiteral("Раздел 1")); }, {"Ready"}},
        {"delete", [&] { vm->deleteNode(methodology); }, {"Loading", "Ready"}},
    };
    for (const Step &step : steps) {
        seen.clear();
        step.run();
        ASSERT_TRUE(waitUntil([&] { return seen.size() == step.states.size() && vm->ready(); })) << step.name;
        // The wait above ends as soon as the expected number of states is reached. An empty task
        // behind the remaining work, followed by the event loop, lets a surplus change arrive and
        // be caught by the comparison.
        executor->submit([] {}).waitForFinished();
        QCoreApplication::processEvents();
        EXPECT_EQ(seen, step.states) << step.name;
    }
}

TEST_F(IndicatorsScreens, EditorShowsTheTableOnTheGridAndMovesFormulasWithItsAxes)
{
    auto *vm = new IndicatorEditorViewModel(repositories, executor);
    IndicatorMethodologyEditorScreen screen(std::make_shared<AppContext>(), vm, methodology);
    screen.resize(1200, 800);
    screen.show();
    vm->load(methodology);
    ASSERT_TRUE(waitUntil([vm] { return vm->ready() != nullptr; }));
    ASSERT_EQ(screen.bodyKind(), QStringLiteral("ready"));
    IndicatorMethodologyEditorGrid *grid = screen.grid();
    ASSERT_NE(grid->worksheetView(), nullptr);
    // Grid coordinates equal the axis indexes: row 0 holds the corner and the column titles, and
    // the formula of row 1, column 2 stands at (1, 2).
    EXPECT_EQ(grid->textAt(0, 0), QStringLiteral("Показатель"));
    EXPECT_EQ(grid->textAt(0, 1), QStringLiteral("X/Y"));
    EXPECT_EQ(grid->textAt(1, 2), QStringLiteral("Ф11Т[1000]СТР1ГР1"));

    screen.select(MethodologyFormulaRef{1, 2});
    EXPECT_EQ(screen.editField()->toPlainText(), QStringLiteral("Ф11Т[1000]СТР1ГР1"));
    EXPECT_EQ(screen.selectionLabel()->text(), QStringLiteral("Формула: строка 1 × столбец 2"));

    // A column before column 1 moves both formulas one column on.
    screen.insertColumn(MethodologyCellRef(MethodologyFormulaRef{1, 1}), false);
    // Waits for both effects of the insertion: three columns, and the selection on the formula
    // cell of the new column. The formula that stood in column 2 is then found in column 3.
    ASSERT_TRUE(waitUntil([&] { return screen.selection() == std::optional<MethodologyCellRef>(MethodologyFormulaRef{1, 1}) && vm->ready() && vm->ready()->columnTitles.size() == 3; }));
    EXPECT_EQ(grid->textAt(0, 1), QStringLiteral("Новый столбец"));
    EXPECT_EQ(grid->textAt(1, 3), QStringLiteral("Ф11Т[1000]СТР1ГР1"));

    // Deleting the new column after the confirmation brings them back.
    screen.confirm = [](const QString &title, const QString &, std::function<void()> yes) {
        EXPECT_EQ(title, QStringLiteral("Удалить столбец?"));
        yes();
    };
    screen.deleteColumn(MethodologyCellRef(MethodologyColumnHeaderRef{1}));
    ASSERT_TRUE(waitUntil([&] { return vm->ready() && vm->ready()->columnTitles.size() == 2; }));
    EXPECT_EQ(grid->textAt(1, 2), QStringLiteral("Ф11Т[1000]СТР1ГР1"));

    // A finished drag of the first column's edge stores its width.
    grid->finishResize(false, 1, 100.5);
    // The width is rounded to whole pixels, 100.5 to 101. List position 0 holds axis index 1,
    // because the columns have no title with index 0.
    ASSERT_TRUE(waitUntil([&] { return vm->ready() && vm->ready()->columnTitles[0].size == 101; }));
    EXPECT_EQ(vm->ready()->columnTitles[0].axisIndex, 1);
    // A stored width of 0 falls back to the given default, a very large one is shown at no more
    // than 4000, and a dragged width below the minimum is stored as 24.
    EXPECT_EQ(IndicatorMethodologyEditorGrid::columnWidthPx(0, 140), 140);
    EXPECT_EQ(IndicatorMethodologyEditorGrid::columnWidthPx(10000, 140), 4000);
    EXPECT_EQ(IndicatorMethodologyEditorGrid::storedWidth(10), 24);

    // Index 0 and a blank formula.
    screen.select(MethodologyFormulaRef{1, 1});
    screen.editField()->setPlainText(QStringLiteral("   "));
    screen.save();
    // Waits until the cell is still listed but holds no formula: blanks are stored as an absent
    // formula, not as text. If the cell vanished from the list, the wait would fail.
    ASSERT_TRUE(waitUntil([&] {
        if (!vm->ready())
            return false;
        for (const IndicatorFormulaCell &c : vm->ready()->formulas)
            if (c.row == 1 && c.column == 1)
                return !c.formula.has_value();
        return false;
    }));
}

// The pointer on the header cells' edges: a press on the right edge of a
// column header and on the bottom edge of a row header drags the size, the
// release stores it; a press inside a cell only selects; Escape cancels.
TEST_F(IndicatorsScreens, EditorHeaderEdgesResizeByThePointer)
{
    auto *vm = new IndicatorEditorViewModel(repositories, executor);
    IndicatorMethodologyEditorScreen screen(std::make_shared<AppContext>(), vm, methodology);
    screen.resize(1200, 800);
    screen.show();
    vm->load(methodology);
    ASSERT_TRUE(waitUntil([vm] { return vm->ready() != nullptr; }));
    IndicatorMethodologyEditorGrid *grid = screen.grid();
    ASSERT_TRUE(grid->worksheetView());
    auto *controller = grid->worksheetView()->controller();
    // A stored size rebuilds the grid with a new worksheet widget: every
    // event goes to the one shown at that moment.
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QWidget *view = grid->worksheetView();
        QMouseEvent e(type, at, view->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    };
    // Moves in two steps, as a real pointer does, so the size has to follow from the start of the
    // drag and not from a single jump.
    const auto drag = [&](QPointF from, QPointF to) {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        const QPointF half = (from + to) / 2;
        send(QEvent::MouseMove, half, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    };
    const QRectF xy = *controller->getCellScreenBounds(worksheet::CellCoordinate(0, 1));
    // The later expectations treat pointer pixels and stored sizes as the same unit, so a stored
    // 140 has to be shown as 140 before the drags make sense.
    ASSERT_NEAR(xy.width(), 140, 0.5);
    struct Case {
        const char *what;
        QPointF at;
        std::optional<IndicatorMethodologyEditorGrid::Handle> handle;
    };
    const QRectF row1 = *controller->getCellScreenBounds(worksheet::CellCoordinate(1, 0));
    // The points lie 2 px inside the edge, within the grabbing zone. In a handle the flag is true
    // for a row and false for a column, followed by the axis index. The formula cell shares the
    // column's edge but gives no handle, since sizes are dragged on the headers.
    const QList<Case> cases = {
        {"right edge of a column header", QPointF(xy.right() - 2, xy.center().y()), IndicatorMethodologyEditorGrid::Handle{false, 1}},
        {"inside a column header", xy.center(), std::nullopt},
        {"bottom edge of a row header", QPointF(row1.center().x(), row1.bottom() - 2), IndicatorMethodologyEditorGrid::Handle{true, 1}},
        {"right edge of a formula cell", QPointF(xy.right() - 2, row1.center().y()), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(grid->handleAt(c.at), c.handle) << c.what;

    // Column X/Y 40 px wider.
    drag(QPointF(xy.right() - 2, xy.center().y()), QPointF(xy.right() + 38, xy.center().y()));
    // The drag ends within the release itself, while storing the size happens later. From 2 px
    // inside the edge to 38 px outside is 40 px, so 140 becomes 180, first in the state and then
    // on the grid.
    EXPECT_FALSE(grid->isResizing());
    ASSERT_TRUE(waitUntil([&] { return vm->ready() && vm->ready()->columnTitles[0].size == 180; }));
    ASSERT_TRUE(waitUntil([&] { return std::abs(grid->columnWidthAt(1) - 180) < 0.5; }));
    // Row «Оборот» 30 px lower, and never below 20.
    drag(QPointF(row1.center().x(), row1.bottom() - 2), QPointF(row1.center().x(), row1.bottom() + 28));
    // The pointer travels from 2 px above the edge to 28 px below it, 30 px in all, so 52 becomes
    // 82. The row is looked up by its axis index because the header row is in the same list.
    ASSERT_TRUE(waitUntil([&] {
        if (!vm->ready())
            return false;
        for (const IndicatorAxisTitle &t : vm->ready()->rowTitles)
            if (t.axisIndex == 1)
                return t.size == 82;
        return false;
    }));
    // Measured again, because the previous drag moved the bottom edge and the old point would now
    // lie inside the cell.
    const QRectF lower = *controller->getCellScreenBounds(worksheet::CellCoordinate(1, 0));
    // Ends far above the row's top, which would make the height negative; what is stored is the
    // minimum of 20.
    drag(QPointF(lower.center().x(), lower.bottom() - 2), QPointF(lower.center().x(), lower.top() - 200));
    ASSERT_TRUE(waitUntil([&] {
        if (!vm->ready())
            return false;
        for (const IndicatorAxisTitle &t : vm->ready()->rowTitles)
            if (t.axisIndex == 1)
                return t.size == 20;
        return false;
    }));

    // Escape in the middle of a drag stores nothing.
    const QRectF wide = *controller->getCellScreenBounds(worksheet::CellCoordinate(0, 1));
    // Press and move without a release leave the drag open, 62 px to the right. Had it been
    // stored, the width would be 180 + 62 = 242.
    send(QEvent::MouseButtonPress, QPointF(wide.right() - 2, wide.center().y()), Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(wide.right() + 60, wide.center().y()), Qt::LeftButton);
    EXPECT_TRUE(grid->isResizing());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(grid->worksheetView(), &escape);
    EXPECT_FALSE(grid->isResizing());
    // The button is let go after Escape, as a user would do. This late release must not be taken
    // for the end of the cancelled drag.
    send(QEvent::MouseButtonRelease, QPointF(wide.right() + 60, wide.center().y()), Qt::NoButton);
    // An absent change cannot be waited for. Emptying the executor and then the event queue gives
    // a wrongly stored size the time to show up before the width is compared.
    executor->drain();
    QCoreApplication::processEvents();
    EXPECT_EQ(vm->ready()->columnTitles[0].size, 180);
}

TEST_F(IndicatorsScreens, EditorCreatesTheFirstAxesAndReportsAMissingMethodology)
{
    LocalIndicatorsRepository repo(year->databases().main);
    const qint64 empty = repo.insert(std::nullopt, QStringLiteral("Пустая"));
    IndicatorEditorViewModel vm(repositories, executor);
    // Loading a methodology without axes creates a first row and a first column with default
    // sizes, so that the editor has cells to work on.
    vm.load(empty);
    ASSERT_TRUE(waitUntil([&] { return vm.ready() != nullptr; }));
    ASSERT_EQ(vm.ready()->rowTitles.size(), 1);
    EXPECT_EQ(vm.ready()->rowTitles[0].title, QStringLiteral("1"));
    EXPECT_EQ(vm.ready()->rowTitles[0].size, 72);
    EXPECT_EQ(vm.ready()->columnTitles[0].size, 96);

    // A failed edit does not stop the one behind it.
    QStringList failures;
    QObject::connect(&vm, &IndicatorEditorViewModel::operationFailed, [&](const QString &m) { failures.append(m); });
    // Index 0 belongs to the header, and this insertion fails. It has no callback, so the failure
    // is seen through the signal. The next edit is queued without waiting for it.
    vm.insertRow(empty, 0, 72);
    bool secondDone = false;
    // The callback receives an empty optional on success. One row from loading and one from this
    // edit make the two expected below, so the failed insertion left nothing behind.
    vm.insertRow(empty, 1, 60, [&](const std::optional<QString> &e) { secondDone = !e; });
    ASSERT_TRUE(waitUntil([&] { return secondDone; }));
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(vm.ready()->rowTitles.size(), 2);

    IndicatorEditorViewModel missing(repositories, executor);
    // An id that is not in the database leads to the error state, not to a new empty methodology.
    missing.load(987654);
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<IndicatorEditorError>(missing.state()); }));
    EXPECT_EQ(std::get<IndicatorEditorError>(missing.state()).message, QStringLiteral("Методика не найдена"));
}

// What the Word output names under its heading: a node whose whole subtree
// is chosen stands for it, otherwise its chosen parts are named.
TEST(IndicatorsOutputScope, NamesTheChosenObjectsOfTheSlice)
{
    // Filled by hand, with no database or view model: the text depends on the state alone.
    IndicatorsOutputReady ready;
    ready.administrationRoots = {
        {1, QStringLiteral("Северный район"), 0,
         {{11, QStringLiteral("ЦРБ Северная"), 0, {}}, {12, QStringLiteral("Поликлиника №1"), 0, {}}}},
        {2, QStringLiteral("Южный район"), 0, {{21, QStringLiteral("Больница Южная"), 0, {}}}}};
    ready.medicalTypeRoots = {{5, QStringLiteral("Больницы"), {{6, QStringLiteral("Детские больницы"), {}}}}};
    ready.summaryReports = {{7, QStringLiteral("Свод по области")}, {8, QStringLiteral("Свод по району")}};
    struct Case {
        IndicatorsViewSlice slice;
        QSet<qint64> chosen;
        QString text;
    };
    // In the first case the northern district and both its organisations are chosen, so the
    // district is named once. The southern district itself is not chosen, so its hospital is named
    // even though it is the only one there. An empty choice gives an empty text without the
    // slice's label.
    const Case cases[] = {
        {IndicatorsViewSlice::lpu, {1, 11, 12, 21}, QStringLiteral("ЛПУ: Северный район, Больница Южная")},
        {IndicatorsViewSlice::lpu, {12}, QStringLiteral("ЛПУ: Поликлиника №1")},
        {IndicatorsViewSlice::lpu, {}, QString()},
        {IndicatorsViewSlice::medicalType, {6}, QStringLiteral("Типы учреждений: Детские больницы")},
        {IndicatorsViewSlice::medicalType, {5, 6}, QStringLiteral("Типы учреждений: Больницы")},
        {IndicatorsViewSlice::summary, {8}, QStringLiteral("Сводные отчёты: Свод по району")},
    };
    for (const Case &c : cases) {
        // One state serves all the cases: slice and choice are overwritten together, because the
        // ids have a meaning only within the lists of their slice.
        ready.slice = c.slice;
        ready.selectedEntityIds = c.chosen;
        EXPECT_EQ(indicatorsOutputScopeText(ready), c.text);
    }
}
