/*
 * Tests the view model and the screen of calculated forms over a local fixture year, with the
 * dialogs replaced by prepared answers. The fixture flags some summary reports, sets one
 * fractional cell and builds view models on demand, each with its own limit on visible reports.
 * Loading and recalculating finish asynchronously, so the tests wait for signals and then compare
 * the view model's state, the tree and the figures stored in the database.
 */
#include "core/async/serial_executor.h"
#include "features/calculated_forms/data/local_calculated_forms_repository.h"
#include "features/calculated_forms/data/local_calculation_conditions_repository.h"
#include "features/calculated_forms/presentation/calculated_forms_screen.h"
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "features/form_data_entry/domain/form_tree_keys.h"
#include "features/form_printing/data/local_form_data_print_repository.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/tree/orvanta_tree_view.h"
#include "support/fixture_year.h"
#include "support/gtest_qt_printers.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Returns at once when nothing is loading. Otherwise it checks the flag again after each state
// change, since a change need not be the last one.
void waitLoaded(CalculatedFormsViewModel &vm)
{
    while (vm.state().loading) {
        QSignalSpy spy(&vm, &CalculatedFormsViewModel::stateChanged);
        ASSERT_TRUE(spy.wait(10000));
    }
}

class CalculatedFormsScreenTest : public ::testing::Test {
protected:
    CalculatedFormsScreenTest() : year(FixtureYear::create(dir.path()))
    {
        // Has to run before the reports below are added: it flags every existing row and would
        // otherwise flag "Без флага" as well.
        year.main().execute(QStringLiteral("UPDATE summary_reports SET use_for_calculated_forms = 1"));
        flaggedSecond = year.addSummaryReport(QStringLiteral("Второй ф47"), {year.ids().orgNorthHospital}, 2, true);
        year.addSummaryReport(QStringLiteral("Без флага"), {}, 3, false);
        const YearSqliteDatabases databases = year.databases();
        formData = std::make_shared<LocalFormDataEntryRepository>(*databases.main, *databases.userFormData);
        // A fraction, so that rounding shows in the sum.
        year.setCellAt(year.ids().orgNorthHospital, year.ids().tableF11_1000, 1, 3, 10.4);
        context = std::make_shared<AppContext>();
        context->provide<SerialExecutor>(executor);
        auto fd = formData;
        context->provide<RepositoryBuilder<FormDataEntryRepository>>(
            std::make_shared<RepositoryBuilder<FormDataEntryRepository>>(
                RepositoryBuilder<FormDataEntryRepository>{[fd] { return fd; }}));
        context->provide<RepositoryBuilder<FormDataPrintStore>>(
            std::make_shared<RepositoryBuilder<FormDataPrintStore>>(RepositoryBuilder<FormDataPrintStore>{[databases] {
                return std::make_shared<LocalFormDataPrintRepository>(*databases.main, *databases.userFormData);
            }}));
        OrvantaSessionData session;
        session.config.year = year.year();
        // The session carries the fixture's year, so screen and database agree on it.
        context->provide<OrvantaSessionScope>(std::make_shared<OrvantaSessionScope>(session));
    }

    // Without a set the user sees every flagged report; a set limits the list to its ids, and an
    // empty set leaves nothing.
    std::shared_ptr<CalculatedFormsViewModel> makeViewModel(std::optional<QSet<qint64>> visible = std::nullopt)
    {
        auto main = year.databases().main;
        const YearSqliteDatabases databases = year.databases();
        auto fd = formData;
        CalculatedFormsStores stores{[main] { return std::make_shared<LocalCalculatedFormsRepository>(main); },
                                     [databases] {
                                         LocalDatabase &m = *databases.main;
                                         LocalDatabase &u = *databases.userFormData;
                                         // The callback turns a summary report's id into the ids
                                         // of its organisations, looked up in the same two
                                         // databases.
                                         return std::make_shared<LocalCalculationConditionsRepository>(
                                             m, u, [&m, &u](qint64 id) { return summaryIncludedHospitalIds(m, u, id); });
                                     },
                                     [fd] { return fd; },
                                     [databases] {
                                         return std::make_shared<LocalFormDataPrintRepository>(*databases.main,
                                                                                               *databases.userFormData);
                                     }};
        return std::make_shared<CalculatedFormsViewModel>(std::move(stores), executor, visible);
    }

    // The year is created inside this directory, so the directory has to be declared first; it is
    // then also removed last.
    QTemporaryDir dir;
    FixtureYear year;
    qint64 flaggedSecond = 0;
    // Created by its member initialiser, so it already exists when the constructor's body puts it
    // into the context.
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
    std::shared_ptr<LocalFormDataEntryRepository> formData;
    std::shared_ptr<AppContext> context;
};

} // namespace

TEST_F(CalculatedFormsScreenTest, ViewModelShowsTheFlaggedReportsTheUserMaySee)
{
    auto all = makeViewModel();
    all->load();
    waitLoaded(*all);
    ASSERT_EQ(all->state().summaryReports.size(), 2);
    // Loading selects the first report by itself, without a call to selectSummaryReport.
    EXPECT_EQ(all->state().selectedSummaryReportId, year.ids().summaryReport);
    ASSERT_EQ(all->state().calculatedForms.size(), 1);
    EXPECT_EQ(all->state().calculatedForms[0].formName, QStringLiteral("Ф99"));

    all->selectSummaryReport(flaggedSecond);
    EXPECT_EQ(all->state().selectedSummaryReportId, flaggedSecond);
    all->load(); // a choice made while loading is ignored, and the reload selects the first again
    all->selectSummaryReport(424242);
    waitLoaded(*all);
    EXPECT_EQ(all->state().selectedSummaryReportId, year.ids().summaryReport);

    // The set is intersected with the flagged reports, so the id 999, which matches none of them,
    // adds nothing and causes no error.
    auto restricted = makeViewModel(QSet<qint64>{flaggedSecond, 999});
    restricted->load();
    waitLoaded(*restricted);
    ASSERT_EQ(restricted->state().summaryReports.size(), 1);
    EXPECT_EQ(restricted->state().summaryReports[0].id, flaggedSecond);

    auto none = makeViewModel(QSet<qint64>{});
    none->load();
    waitLoaded(*none);
    EXPECT_TRUE(none->state().summaryReports.isEmpty());
    // With no visible report there is no selection at all, where the unrestricted case falls back
    // to the first one.
    EXPECT_FALSE(none->state().selectedSummaryReportId);
}

TEST_F(CalculatedFormsScreenTest, RecalculatesTheSelectedFormWithAndWithoutRounding)
{
    // Answers are taken from the front, one per question. takeFirst() needs a list that is not
    // empty, so each run below must queue exactly as many answers as it will be asked for.
    QList<std::optional<bool>> answers;
    QStringList asked;
    CalculatedFormsScreen::Dialogs dialogs;
    dialogs.ask = [&](QWidget *, const QString &title, const QString &) {
        asked << title;
        return answers.takeFirst();
    };
    auto vm = makeViewModel();
    CalculatedFormsScreen screen(context, vm, dialogs);
    screen.resize(900, 600);
    screen.show();
    vm->load();
    waitLoaded(*vm);
    const QString formKey = formTreeKey(year.ids().formF99);
    // Only the form itself is visible at this point; its tables are requested further down.
    EXPECT_EQ(screen.tree()->visibleKeys(), QStringList{formKey});
    EXPECT_FALSE(screen.menuBar()->buttonFor(QStringLiteral("calculated_forms_recalculate_form"))->isEnabled());

    // Connected before the request, so the signal cannot slip past.
    QSignalSpy tables(&screen, &CalculatedFormsScreen::tablesLoaded);
    screen.ensureTablesLoaded(year.ids().formF99);
    ASSERT_TRUE(tables.wait(10000));
    // A selected table is enough to enable recalculating the form it belongs to.
    screen.select(tableTreeKey(year.ids().formF99, year.ids().tableF99_1000));
    ASSERT_TRUE(screen.resolveSelection() && screen.resolveSelection()->table);
    EXPECT_TRUE(screen.menuBar()->buttonFor(QStringLiteral("calculated_forms_recalculate_form"))->isEnabled());
    // A key that matches nothing in the tree resolves to no selection, even though select()
    // accepts it.
    screen.select(QStringLiteral("t_1_2_3"));
    EXPECT_FALSE(screen.resolveSelection());
    screen.select(formKey);

    // Reads the stored result back from the database, past the view model. The largest value of
    // the table is the sum of beds, which is the figure that shows rounding.
    const auto largest = [&] {
        return year.userData()
            .rawQuery(QStringLiteral("SELECT MAX(data) AS m FROM summary_data WHERE summary_report_id = ? AND "
                                     "table_id = ?"),
                      {year.ids().summaryReport, year.ids().tableF99_1000})
            .first()
            .toDouble("m");
    };
    // One spy serves all the runs, so its size at the end tells how many recalculations really
    // finished.
    QSignalSpy finished(&screen, &CalculatedFormsScreen::recalculationFinished);
    // The first answer agrees to recalculate, the second declines rounding.
    answers = {true, false};
    screen.recalculateSelectedForm();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_DOUBLE_EQ(largest(), 18.4); // 10.4 + 8
    answers = {true, true};
    screen.recalculateSelectedForm();
    ASSERT_TRUE(finished.wait(10000));
    // The same sum of 18.4 is stored as 18 once rounding is accepted.
    EXPECT_DOUBLE_EQ(largest(), 18.0);
    // A single answer is enough because a refusal must stop before the rounding question.
    answers = {false};
    screen.recalculateSelectedForm(); // "Нет" to the first question: nothing runs
    EXPECT_EQ(finished.size(), 2);
    // Five questions in all: two for each completed run and one for the refused run.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Пересчитать?"), QStringLiteral("Округлять результат?"),
                                  QStringLiteral("Пересчитать?"), QStringLiteral("Округлять результат?"),
                                  QStringLiteral("Пересчитать?")}));
    OrvantaNotice *notice = OrvantaNotice::of(screen.window());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("Пересчёт формы закончен"));

    // A reload with new forms resets the tree.
    year.addForm(QStringLiteral("Ф98"), QStringLiteral("Ещё одна"), 0, true);
    vm->load();
    waitLoaded(*vm);
    // The selection and the cached tables belonged to the old list of forms, so both are expected
    // to be gone after the reload.
    EXPECT_FALSE(screen.selectedKey());
    EXPECT_TRUE(screen.tableCache().isEmpty());
    // Ф99 and the new Ф98, both without their tables shown.
    EXPECT_EQ(screen.tree()->visibleKeys().size(), 2);
}
