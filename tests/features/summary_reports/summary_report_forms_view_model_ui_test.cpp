// The store work of the summary report forms screen, without a window: over
// the local store and through a real server.
#include "../form_data_entry/form_data_entry_test_stores.h"

#include "core/async/serial_executor.h"
#include "features/summary_reports/presentation/summary_report_forms_view_model.h"
#include "shared/app/app_context.h"
#include "shared/app/repository_builder.h"
#include "support/gtest_qt_printers.h"
#include "support/ui_wait.h"

#include <gtest/gtest.h>

namespace {

// The shared pointer gets a deleter that does nothing, so the view model can hold the store as if
// it shared ownership while the fixture keeps the real one. The store must therefore outlive every
// pointer handed out here.
template <typename Store>
std::shared_ptr<RepositoryBuilder<Store>> borrowed(Store &store)
{
    Store *s = &store;
    return std::make_shared<RepositoryBuilder<Store>>(
        RepositoryBuilder<Store>{[s] { return std::shared_ptr<Store>(s, [](auto *) {}); }});
}

// How a call of the view model ended.
struct Ending {
    bool done = false;
    std::optional<QString> failure;
    bool over() const { return done || failure; }
};

class SummaryReportFormsViewModelTest : public ::testing::TestWithParam<StoreKind> {
protected:
    // The stores come first, because the borrowed builders and ids() both read from them.
    // GetParam() picks the local or the remote kind; the rest of the wiring is the same for both.
    void SetUp() override
    {
        stores = std::make_unique<FormDataEntryTestStores>(GetParam());
        auto context = std::make_shared<AppContext>();
        context->provide<SerialExecutor>(executor);
        context->provide<RepositoryBuilder<FormDataEntryRepository>>(borrowed(stores->store()));
        context->provide<RepositoryBuilder<SummaryReportsRepository>>(borrowed(stores->summaries()));
        vm = std::make_unique<SummaryReportFormsViewModel>(context, ids().summaryReport);
    }

    const FixtureYear::Ids &ids() { return stores->year().ids(); }

    // Runs one recalculation and waits for its ending.
    Ending recalculate(const std::function<void(std::function<void()>, SummaryReportFormsViewModel::Failure)> &call)
    {
        Ending ending;
        call([&ending] { ending.done = true; }, [&ending](const QString &text) { ending.failure = text; });
        // An EXPECT, since a gtest ASSERT cannot stand in a function that returns a value. After a
        // timeout the ending comes back with neither mark set, so the callers' own checks still
        // have something to look at.
        EXPECT_TRUE(waitUntil([&] { return ending.over(); }));
        return ending;
    }

    // Reads through the store and not through the view model, so a check compares what was written
    // and not what the screen was told.
    CellValueMap storedFigures(qint64 tableId)
    {
        return stores->store().loadSummaryCellValues(ids().summaryReport, tableId, kYear);
    }

    // Empties the table for all reports and years, not just for the report under test.
    void clearFigures() { stores->year().userData().execute(QStringLiteral("DELETE FROM summary_data")); }

    static constexpr int kYear = 2025;
    // Members are destroyed in reverse order: the view model first, the stores last. With vm
    // declared above stores, the view model would outlive the stores it has borrowed.
    std::unique_ptr<FormDataEntryTestStores> stores;
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
    std::unique_ptr<SummaryReportFormsViewModel> vm;
};

const CellValueMap kSummedF11_1000{{QStringLiteral("4_4"), 18}, {QStringLiteral("4_5"), 14},
                                   {QStringLiteral("4_6"), 4},  {QStringLiteral("5_4"), 8},
                                   {QStringLiteral("5_5"), 3},  {QStringLiteral("5_6"), 2}};

} // namespace

INSTANTIATE_TEST_SUITE_P(Stores, SummaryReportFormsViewModelTest,
                         ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return std::string(storeKindName(info.param)); });

TEST_P(SummaryReportFormsViewModelTest, LoadsTheFormsTheTitleAndAFormsTables)
{
    std::optional<SummaryReportFormsLoad> loaded;
    vm->load([&](SummaryReportFormsLoad l) { loaded = std::move(l); },
             [](const QString &text) { ADD_FAILURE() << text.toStdString(); });
    // An ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }));
    EXPECT_EQ(loaded->title, QStringLiteral("Свод по области"));
    EXPECT_TRUE(std::any_of(loaded->forms.cbegin(), loaded->forms.cend(),
                            [&](const FormDataFormSummary &f) { return f.id == ids().formF11; }));

    QFuture<QList<FormDataTableSummary>> tables = vm->loadTables(ids().formF11);
    // QFuture::result() blocks until the future has finished, so a load that hangs has to stop the
    // test here and not in the next line.
    ASSERT_TRUE(waitUntil([&] { return tables.isFinished(); }));
    const QList<FormDataTableSummary> list = tables.result();
    EXPECT_TRUE(std::any_of(list.cbegin(), list.cend(),
                            [&](const FormDataTableSummary &t) { return t.id == ids().tableF11_1000; }));
}

// «Пересчитать форму» and «Пересчитать отчет» write the same sums.
TEST_P(SummaryReportFormsViewModelTest, TheFormAndTheReportAreSummedAlike)
{
    const struct {
        const char *name;
        std::function<void(SummaryReportFormsViewModel &, std::function<void()>, SummaryReportFormsViewModel::Failure)>
            call;
    } cases[] = {
        {"one form", [&](auto &m, auto done, auto failed) { m.recalculateForm(ids().formF11, kYear, done, failed); }},
        {"the report", [&](auto &m, auto done, auto failed) { m.recalculateReport(kYear, done, failed); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case would find the sums of the first and pass even if it wrote
        // nothing.
        clearFigures();
        const Ending ending = recalculate([&](auto done, auto failed) { c.call(*vm, done, failed); });
        EXPECT_TRUE(ending.done);
        EXPECT_EQ(ending.failure, std::nullopt);
        EXPECT_EQ(storedFigures(ids().tableF11_1000), kSummedF11_1000);
    }
}

TEST_P(SummaryReportFormsViewModelTest, AFailedRecalculationSaysWhyAndKeepsTheFigures)
{
    // Taken before the call, so the last check shows that a recalculation of form 987654, which is
    // expected to fail, left the earlier figures as they were.
    const CellValueMap before = storedFigures(ids().tableF11_1000);
    const Ending ending =
        recalculate([&](auto done, auto failed) { vm->recalculateForm(987654, kYear, done, failed); });
    EXPECT_FALSE(ending.done);
    ASSERT_TRUE(ending.failure);
    EXPECT_FALSE(ending.failure->isEmpty());
    EXPECT_EQ(storedFigures(ids().tableF11_1000), before);
}
