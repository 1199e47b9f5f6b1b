// The store side of the summary-level Excel outputs, without a window: over
// the local stores and through a real server on 127.0.0.1.
#include "../form_data_entry/form_data_entry_test_stores.h"

#include "core/async/serial_executor.h"
#include "features/form_printing/data/local_form_data_print_repository.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "features/form_printing/data/remote_form_data_print_repository.h"
#include "features/summary_reports/presentation/summary_excel_exports_view_model.h"
#include "shared/app/app_context.h"
#include "shared/app/repository_builder.h"
#include "shared/services/export/xlsx_workbook_reader.h"
#include "support/gtest_qt_printers.h"
#include "support/ui_wait.h"

#include <gtest/gtest.h>

namespace {

constexpr int kYear = 2025;

// Lends a store owned elsewhere: the shared_ptr handed out has a deleter that does nothing, so
// releasing it never destroys the store. The owner must therefore outlive whatever uses the
// builder.
template <typename Store>
std::shared_ptr<RepositoryBuilder<Store>> borrowed(Store &store)
{
    Store *s = &store;
    return std::make_shared<RepositoryBuilder<Store>>(
        RepositoryBuilder<Store>{[s] { return std::shared_ptr<Store>(s, [](auto *) {}); }});
}

// Waits up to 30 seconds for the future. A timeout is recorded as a failure without ending the
// test, and result() then blocks until the future has finished.
template <typename T>
T resultOf(QFuture<T> future)
{
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, 30000));
    return future.result();
}

// Gives the view model nothing but an AppContext with an executor and three store builders, so
// each case runs unchanged over the local databases or over the server's client.
class SummaryExcelExportsViewModelTest : public ::testing::TestWithParam<StoreKind> {
protected:
    // Only the print store has to be chosen by store kind; the entry and summary stores come ready
    // from the test stores. The view model is built last, once the context holds everything it may
    // look up.
    void SetUp() override
    {
        if (GetParam() == StoreKind::remote)
            print = std::make_unique<RemoteFormDataPrintRepository>(
                *stores.client(), std::make_shared<RemoteFormDataEntryRepository>(*stores.client()));
        else
            print = std::make_unique<LocalFormDataPrintRepository>(stores.year().main(), stores.year().userData());
        auto context = std::make_shared<AppContext>();
        context->provide<SerialExecutor>(executor);
        context->provide<RepositoryBuilder<FormDataEntryRepository>>(borrowed(stores.store()));
        context->provide<RepositoryBuilder<SummaryReportsRepository>>(borrowed(stores.summaries()));
        context->provide<RepositoryBuilder<FormDataPrintStore>>(borrowed(*print));
        vm = std::make_unique<SummaryExcelExportsViewModel>(context);
    }

    // Work still queued may use the stores, so it is finished before the members begin to be
    // destroyed.
    void TearDown() override { executor->drain(); }

    const FixtureYear::Ids &ids() { return stores.year().ids(); }

    // Declared before print and vm so that it is destroyed after them: the print store is built on
    // its client or its databases.
    FormDataEntryTestStores stores{GetParam()};
    std::unique_ptr<FormDataPrintStore> print;
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
    std::unique_ptr<SummaryExcelExportsViewModel> vm;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Stores, SummaryExcelExportsViewModelTest,
                         ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return std::string(storeKindName(info.param)); });

// The composition of the summary, in its order.
TEST_P(SummaryExcelExportsViewModelTest, ReadsTheSummarysIncomingOrganisations)
{
    const QList<FormExcelIncomingUnit> units = resultOf(vm->loadIncomingUnits(ids().summaryReport));
    QStringList titles;
    for (const FormExcelIncomingUnit &u : units)
        titles << u.title;
    // Compared unsorted: sorting by title would put Больница Южная first, but the composition has
    // it last.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("ЦРБ Северная"), QStringLiteral("Поликлиника №1"),
                                   QStringLiteral("Больница Южная")}));
    EXPECT_EQ(units.first().id, ids().orgNorthHospital);
}

// The summary's own figures and its organisations' reach the workbooks
// through the stores the view model opens.
TEST_P(SummaryExcelExportsViewModelTest, TheExportsReadTheSummarysFigures)
{
    const FormExcelExportViewModel exports = vm->exports();
    // Runs one export to its end and expects no notice. If there is no product, an empty one is
    // returned, so the checks that follow fail instead of reading an empty optional.
    const auto run = [&](FormExcelWork work) {
        const FormExcelJobResult r = resultOf(exports.run(std::move(work), {}, [] { return false; },
                                                          QStringLiteral("Вывод"), QStringLiteral("Test")));
        EXPECT_EQ(r.notice, std::nullopt) << r.notice.value_or(QString()).toStdString();
        return r.product.value_or(FormExcelExportProduct{});
    };

    const FormExcelExportProduct own = run(FormExcelExportViewModel::entireFormCurrentUnit(
        FormExcelDataSource::summary, ids().formF11, QStringLiteral("Ф11"), QStringLiteral("Свод по области"), kYear,
        std::nullopt, ids().summaryReport));
    const XlsxWorkbookReader book(own.workbook);
    EXPECT_EQ(book.sheetNames(), (QStringList{QStringLiteral("(1000)"), QStringLiteral("(2000)")}));
    // Guards the index on the next line, since a workbook that could not be read may have no
    // sheets.
    ASSERT_FALSE(book.sheets().isEmpty());
    EXPECT_EQ(book.sheets()[0].text(2, 2), QStringLiteral("18")); // 10 + 8

    const QList<FormExcelIncomingUnit> units = resultOf(vm->loadIncomingUnits(ids().summaryReport));
    // One workbook for each unit of the list, so three organisations give three.
    const FormExcelExportProduct perUnit = run(
        FormExcelExportViewModel::entireFormIncomingUnits(ids().formF11, QStringLiteral("Ф11"), units, kYear));
    EXPECT_EQ(perUnit.unitWorkbooks.size(), 3);

    // The other way round: a single workbook for one table, with a sheet per unit in the order of
    // the list. The third sheet is Больница Южная, whose 8 is its part of the 18 checked above.
    const FormExcelExportProduct table = run(FormExcelExportViewModel::tableByIncomingUnits(
        QStringLiteral("Ф11"), ids().tableF11_1000, QStringLiteral("(1000)"), units, kYear));
    const XlsxWorkbookReader perTable(table.workbook);
    ASSERT_EQ(perTable.sheets().size(), 3);
    EXPECT_EQ(perTable.sheets()[2].text(2, 2), QStringLiteral("8"));
}
