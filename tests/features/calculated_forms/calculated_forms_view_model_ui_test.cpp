// The calculated forms screen's view model without a window, over the local
// year and through a server on 127.0.0.1: its lists, the tables of a form
// and the recalculation of a form, each through the view model alone.
#include "../form_data_entry/form_data_entry_test_stores.h"
#include "core/async/serial_executor.h"
#include "features/calculated_forms/data/local_calculated_forms_repository.h"
#include "features/calculated_forms/data/remote_calculated_forms_repository.h"
#include "features/calculated_forms/presentation/calculated_forms_view_model.h"
#include "shared/api/orvanta_api_client.h"
#include "support/gtest_qt_printers.h"

#include <QFutureWatcher>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Every recalculation and every read of figures below passes this year, so both sides of each
// comparison are about the same data.
constexpr int kYear = 2025;

// Each case runs twice, over the local stores and over a server. The view model gets factories for
// its stores; only the one for the lists differs here by store kind, while the conditions and form
// data come from the test stores in both runs.
class CalculatedFormsViewModelTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        stores = std::make_unique<FormDataEntryTestStores>(GetParam());
        FixtureYear &y = stores->year();
        // Without a WHERE clause this flags every summary report, so the list of reports cannot
        // come out empty because of the flags the fixture was built with.
        y.main().execute(QStringLiteral("UPDATE summary_reports SET use_for_calculated_forms = 1"));
        std::function<std::shared_ptr<CalculatedFormsRepository>()> lists;
        if (GetParam() == StoreKind::remote) {
            client = std::make_unique<OrvantaApiClient>(
                QStringLiteral("http://127.0.0.1:%1").arg(stores->server()->port()), QString());
            client->loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
            // The factory holds a plain pointer, so the client has to outlive the view model and
            // whatever the view model started; TearDown keeps to that.
            OrvantaApiClient *c = client.get();
            lists = [c] { return std::make_shared<RemoteCalculatedFormsRepository>(*c); };
        } else {
            auto main = y.databases().main;
            lists = [main] { return std::make_shared<LocalCalculatedFormsRepository>(main); };
        }
        CalculationConditionsRepository *conditions = &stores->conditions();
        FormDataEntryRepository *formData = &stores->store();
        // The conditions and form data repositories belong to the test stores. The shared pointers
        // handed out here carry a deleter that does nothing, since an ordinary one would destroy
        // an object the stores still own.
        vm = std::make_unique<CalculatedFormsViewModel>(
            CalculatedFormsStores{
                lists,
                [conditions] { return std::shared_ptr<CalculationConditionsRepository>(conditions, [](auto *) {}); },
                [formData] { return std::shared_ptr<FormDataEntryRepository>(formData, [](auto *) {}); },
                {}}, // nothing is printed here
            executor, std::nullopt);
    }

    void TearDown() override
    {
        // The order matters: the executor is drained while everything its work may use still
        // exists. The view model goes next, as its factories point into the client and the stores,
        // and the stores go last.
        executor->drain();
        vm.reset();
        client.reset();
        stores.reset();
    }

    const FixtureYear::Ids &ids() { return stores->year().ids(); }

    std::unique_ptr<FormDataEntryTestStores> stores;
    std::unique_ptr<OrvantaApiClient> client;
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
    std::unique_ptr<CalculatedFormsViewModel> vm;
};

INSTANTIATE_TEST_SUITE_P(Stores, CalculatedFormsViewModelTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "Local" : "Remote"; });

} // namespace

TEST_P(CalculatedFormsViewModelTest, ListsAndTheTablesOfAForm)
{
    // The state is asked again after each signal, because one change does not have to mean that
    // loading is over. Waiting runs the event loop, for up to ten seconds a round.
    vm->load();
    while (vm->state().loading) {
        QSignalSpy changed(vm.get(), &CalculatedFormsViewModel::stateChanged);
        ASSERT_TRUE(changed.wait(10000));
    }
    // The loop looks at the loading flag alone, so a load that ended with an error is told apart
    // here, before the lists are read.
    ASSERT_FALSE(vm->state().errorMessage);
    ASSERT_FALSE(vm->state().summaryReports.isEmpty());
    EXPECT_EQ(vm->state().selectedSummaryReportId, vm->state().summaryReports.first().id);
    QList<qint64> forms;
    for (const CalculatedFormsFormRow &f : vm->state().calculatedForms)
        forms.append(f.id);
    EXPECT_TRUE(forms.contains(ids().formF99));

    QFutureWatcher<QList<CalculatedFormsTableRow>> watcher;
    // The spy is connected before the future is set, so the finished signal cannot slip by even
    // when the future is already done.
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(vm->loadTables(ids().formF99));
    ASSERT_TRUE(finished.wait(10000));
    QList<qint64> tables;
    for (const CalculatedFormsTableRow &t : watcher.result())
        tables.append(t.id);
    EXPECT_TRUE(tables.contains(ids().tableF99_1000));
}

// One recalculation at a time; its end comes back as a signal with the
// store's figures written, its failure with the store's text and nothing
// written.
TEST_P(CalculatedFormsViewModelTest, RecalculationOfAFormThroughTheViewModel)
{
    const qint64 s = ids().summaryReport;
    const qint64 t = ids().tableF99_1000;
    // A figure put in beforehand gives the refused run something it must leave alone, and the
    // successful run something it must change.
    stores->year().setSummaryCell(s, t, 3, 3, 777);
    const struct {
        const char *name;
        // The refused form comes first, so the second case also shows that a failure leaves the
        // view model able to start another run.
        qint64 formId;
        bool ok;
    } cases[] = {{"unknown form", 987654, false}, {"the calculated form", ids().formF99, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CellValueMap before = stores->store().loadSummaryCellValues(s, t, kYear);
        // New spies for each case start counting at zero, so signals of the previous run are not
        // counted again.
        QSignalSpy progress(vm.get(), &CalculatedFormsViewModel::recalculationProgress);
        QSignalSpy finished(vm.get(), &CalculatedFormsViewModel::recalculationFinished);
        vm->recalculateForm(c.formId, false, s, kYear);
        // Checked before any event loop runs: the flag must be up as soon as the call returns, or
        // the second call would not be turned away.
        EXPECT_TRUE(vm->isRecalculating());
        vm->recalculateForm(c.formId, true, s, kYear); // ignored while the first runs
        ASSERT_TRUE(finished.wait(10000));
        ASSERT_EQ(finished.count(), 1);
        EXPECT_FALSE(vm->isRecalculating());
        EXPECT_EQ(finished[0][0].toBool(), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(finished[0][1].toString().isEmpty());
            EXPECT_EQ(stores->store().loadSummaryCellValues(s, t, kYear), before);
            continue;
        }
        EXPECT_TRUE(finished[0][1].toString().isEmpty());
        // Read before the store recalculates the table itself further down, so these are the
        // figures left by the view model's run.
        const CellValueMap written = stores->store().loadSummaryCellValues(s, t, kYear);
        EXPECT_NE(written, before);
        // The same figures as the store's own recalculation (not rounded).
        EXPECT_EQ(stores->conditions().recalculateCalculatedTable(false, s, t, kYear), written);
        // The cell texts come only from the local calculator.
        if (GetParam() == StoreKind::local) {
            EXPECT_GT(progress.count(), 0);
        } else {
            EXPECT_EQ(progress.count(), 0);
        }
    }
}
