// The table fill view model without a window, over the real store locally
// and through a real server: reading the table, the save chain, the check
// with its stepping, and where the steps and "back" lead.
#include "core/async/serial_executor.h"
#include "features/form_data_entry/presentation/form_table_fill_extension.h"
#include "features/form_data_entry/presentation/form_table_fill_view_model.h"
#include "fill_screen_test_context.h"
#include "form_data_entry_test_stores.h"
#include "support/signal_wait.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Each test gets fresh stores of the parameter's kind and one empty table added to the year. Grid
// cells count from zero with the titles included, stored addresses are column first and two
// higher: the first data cell, row 3 and column 2, is stored as "4_5".
class FillViewModelTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        stores = std::make_unique<FormDataEntryTestStores>(GetParam());
        // 3 header rows and 2 side columns, 4 data rows by 4 data columns.
        table = stores->year().addTable(stores->year().ids().formF11, QStringLiteral("(3000)"),
                                        QStringLiteral("Проверочная"), 2, 3, 6, 7);
        executor = std::make_shared<SerialExecutor>();
        context = fillScreenTestContext(*stores, executor);
    }
    void TearDown() override
    {
        // The view model is destroyed before the executor is drained, so queued work ends while
        // the stores are still alive.
        viewModel.reset();
        executor->drain();
    }

    qint64 hospital() { return stores->year().ids().orgNorthHospital; }

    FormTableFillViewModel &open(FormTableFillScreenParams params)
    {
        // The assignment destroys the view model of an earlier call, so a reference returned
        // before must not be used after opening again.
        viewModel = std::make_unique<FormTableFillViewModel>(context, params);
        QSignalSpy loaded(viewModel.get(), &FormTableFillViewModel::loaded);
        viewModel->load();
        // A fatal assertion returns without a value and does not compile in a function that
        // returns one, hence the soft check here.
        EXPECT_TRUE(loaded.wait(10000));
        return *viewModel;
    }
    FormTableFillViewModel &openTable(std::optional<qint64> tableId = std::nullopt)
    {
        FormTableFillScreenParams params;
        params.hospitalId = hospital();
        params.tableId = tableId.value_or(table);
        return open(params);
    }

    void waitSaved()
    {
        QEventLoop loop;
        // The callback may run inside the flush call, before the loop has started. Quitting a loop
        // that is not running has no effect, so without this flag the later exec would never
        // return.
        bool done = false;
        viewModel->flushPendingSaves([&] {
            done = true;
            loop.quit();
        });
        if (!done)
            loop.exec();
    }

    std::unique_ptr<FormDataEntryTestStores> stores;
    std::shared_ptr<SerialExecutor> executor;
    std::shared_ptr<AppContext> context;
    std::unique_ptr<FormTableFillViewModel> viewModel;
    qint64 table = 0;
};

TEST_P(FillViewModelTest, ReadsTheTableWithItsStoredFiguresAndNavigation)
{
    // Column 4, row 5: the same order as in the key "4_5" and in the arguments of storedValue, but
    // the reverse of the grid calls, which take the row first.
    stores->year().setCell(hospital(), table, 4, 5, 12.5);
    auto &vm = openTable();
    EXPECT_FALSE(vm.isLoading());
    EXPECT_FALSE(vm.loadError());
    ASSERT_TRUE(vm.layout());
    EXPECT_TRUE(vm.hasDataArea());
    EXPECT_TRUE(vm.screenTitle().contains(QStringLiteral("(3000)")));
    EXPECT_DOUBLE_EQ(vm.values().value(QStringLiteral("4_5")), 12.5);
    EXPECT_DOUBLE_EQ(vm.storedValue(4, 5), 12.5);
    EXPECT_TRUE(vm.tableNavIndex());
    EXPECT_EQ(vm.year(), stores->year().year());
}

TEST_P(FillViewModelTest, AnUnknownTableIsReportedAndNothingCanBeWritten)
{
    // An id that is not in the store. The load still ends with its signal, and the failure is read
    // from the error text.
    auto &vm = openTable(table + 1000);
    EXPECT_FALSE(vm.isLoading());
    EXPECT_EQ(vm.loadError().value_or(QString()), QStringLiteral("Таблица не найдена"));
    EXPECT_FALSE(vm.canWrite());
    EXPECT_FALSE(vm.patchFor(3, 2, 1.0));
}

TEST_P(FillViewModelTest, PatchesOnlyDataCellsWhoseFigureChanged)
{
    // This is the cell the cases address as row 3, column 2; row 4, column 3 stays empty.
    stores->year().setCell(hospital(), table, 4, 5, 3);
    auto &vm = openTable();
    // A case is patched only when it lies in the data area and differs from the stored figure by
    // more than the tolerance. An empty cell counts as zero, so writing zero there is no change.
    const struct {
        int row, column;
        double value;
        bool patched;
    } cases[] = {
        {2, 2, 1, false},         // a header row
        {3, 1, 1, false},         // a side-title column
        {3, 2, 3, false},         // the stored figure
        {3, 2, 3 + 1e-13, false}, // equal within 1e-12
        {3, 2, 4, true},
        {4, 3, 1, true},
        {4, 3, 0, false}, // an empty cell stays empty
    };
    for (const auto &c : cases) {
        const auto patch = vm.patchFor(c.row, c.column, c.value);
        EXPECT_EQ(patch.has_value(), c.patched) << c.row << "," << c.column << " " << c.value;
        if (patch) {
            // Column first, each index raised by two: row 4, column 3 gives "5_6".
            EXPECT_EQ(patch->key, QStringLiteral("%1_%2").arg(c.column + 2).arg(c.row + 2));
        }
    }
}

TEST_P(FillViewModelTest, ACellInputIsParsedRefusedAndMappedToItsStoredAddress)
{
    // The same grid in a table of decimals.
    const qint64 decimals = stores->year().addTable(stores->year().ids().formF11, QStringLiteral("(3100)"),
                                                    QStringLiteral("Дробная"), 2, 3, 6, 7, true);
    // Both tables hold a figure at the same address, so the cases can use one set of grid
    // positions. Only the second takes fractions.
    stores->year().setCell(hospital(), table, 4, 5, 3);
    stores->year().setCell(hospital(), decimals, 4, 5, 2.5);
    using Kind = FormTableCellInput::Kind;
    // Takes the stored column and row, not the grid position, so the expected address is written
    // out independently of the mapping under test.
    const auto patch = [](qint64 column, qint64 row, double value) {
        return FormTableCellPatch{column, row, value, QStringLiteral("%1_%2").arg(column).arg(row)};
    };
    // The expected input holds the kind, the figure, the patch and the message. For a refused
    // entry the figure is the one to show again: 3 where 3 is stored, 0 in the empty cell. A patch
    // is missing both when the entry is refused and when it changes nothing, so the kind tells
    // these apart. Positions outside the data area give a default-built input.
    const struct {
        const char *what;
        bool decimalTable;
        FormTableCellEntry entry;
        int row, column;
        FormTableCellInput expected;
    } cases[] = {
        {"a whole figure", false, QStringLiteral("12"), 3, 2, {Kind::figure, 12, patch(4, 5, 12), {}}},
        {"blanks dropped", false, QStringLiteral(" 1\u00a0200 "), 4, 3, {Kind::figure, 1200, patch(5, 6, 1200), {}}},
        {"the stored figure", false, QStringLiteral("3"), 3, 2, {Kind::figure, 3, std::nullopt, {}}},
        {"a fraction refused", false, QStringLiteral("2,5"), 3, 2,
         {Kind::wholeNumbersOnly, 3, std::nullopt, FormTableFillViewModel::kWholeNumbersOnly}},
        {"a pasted fraction refused", false, 0.25, 4, 3,
         {Kind::wholeNumbersOnly, 0, std::nullopt, FormTableFillViewModel::kWholeNumbersOnly}},
        {"not a figure", false, QStringLiteral("abc"), 3, 2,
         {Kind::notANumber, 3, std::nullopt, FormTableFillViewModel::kNotANumber}},
        {"empty clears", false, QStringLiteral(""), 3, 2, {Kind::figure, 0, patch(4, 5, 0), {}}},
        {"an emptied cell clears", false, 0.0, 3, 2, {Kind::figure, 0, patch(4, 5, 0), {}}},
        {"an empty cell stays empty", false, QStringLiteral("  "), 4, 3, {Kind::figure, 0, std::nullopt, {}}},
        {"a formula is no figure", false, std::monostate{}, 3, 2, {Kind::ignored, 0, std::nullopt, {}}},
        {"a decimal comma", true, QStringLiteral("1,25"), 3, 2, {Kind::figure, 1.25, patch(4, 5, 1.25), {}}},
        {"a decimal point", true, QStringLiteral("-0.5"), 6, 5, {Kind::figure, -0.5, patch(7, 8, -0.5), {}}},
        {"equal within 1e-12", true, 2.5 + 1e-13, 3, 2, {Kind::figure, 2.5 + 1e-13, std::nullopt, {}}},
        {"a header row", false, QStringLiteral("5"), 2, 2, {}},
        {"a side-title column", false, QStringLiteral("5"), 3, 1, {}},
        {"below the table", false, QStringLiteral("5"), 7, 2, {}},
        {"right of the table", true, QStringLiteral("5"), 3, 6, {}},
    };
    // Opening a table replaces the view model, so the cases are grouped by table and each table is
    // opened once.
    for (const bool decimalTable : {false, true}) {
        auto &vm = openTable(decimalTable ? decimals : table);
        for (const auto &c : cases) {
            if (c.decimalTable != decimalTable)
                continue;
            EXPECT_EQ(vm.cellInput(c.entry, c.row, c.column), c.expected) << c.what;
        }
    }
}

TEST_P(FillViewModelTest, DuringADraftACellInputMapsTheShownCellToTheStoredOne)
{
    // Stored at grid row 3, which the draft pushes down to shown row 5.
    stores->year().setCell(hospital(), table, 4, 5, 3);
    // The figure two rows further down, where the shown row would point
    // without the draft's mapping.
    stores->year().setCell(hospital(), table, 4, 7, 9);
    auto &vm = openTable();
    // Two new rows before the first data row.
    AxisMutationBatch draft;
    // Only the id, the status and the operations are filled in. The draft goes straight to the
    // view model and is not written to the store.
    draft.meta.id = QStringLiteral("b1");
    draft.meta.status = AxisMutationBatchStatus::draft;
    AxisMutationStructureOps insert;
    // Grid row 3 counted from one: the three header rows come first, so row 4 is the first data
    // row. The formula pivot below counts data rows alone, which makes the same row number 1.
    insert.schemaPivot = 4;
    insert.count = 2;
    insert.formulaPivot = 1;
    insert.normalizeTitles();
    draft.ops = {insert};
    vm.setStructureDraft(draft);
    // Without a planned grid the cases below would be tested against the plain mapping.
    ASSERT_TRUE(vm.plannedGrid());
    using Kind = FormTableCellInput::Kind;
    // Shown rows 3 and 4 are the new ones and have no stored address, so input there is refused.
    // Shown row 5 is stored row 5 of the key, "4_5". The refused fraction must give back 3; a 9
    // would mean that the draft's shift was ignored and "4_7" was read.
    const struct {
        const char *what;
        QString text;
        int row, column;
        FormTableCellInput expected;
    } cases[] = {
        {"a new row", QStringLiteral("5"), 3, 2,
         {Kind::plannedLine, 0, std::nullopt, FormTableFillViewModel::kPlannedCellReadOnly}},
        {"a fraction goes back to the shown figure", QStringLiteral("2,5"), 5, 2,
         {Kind::wholeNumbersOnly, 3, std::nullopt, FormTableFillViewModel::kWholeNumbersOnly}},
        {"a figure goes to the stored row", QStringLiteral("8"), 5, 2,
         {Kind::figure, 8, FormTableCellPatch{4, 5, 8, QStringLiteral("4_5")}, {}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vm.cellInput(c.text, c.row, c.column), c.expected) << c.what;
}

TEST_P(FillViewModelTest, WithoutAStructureStoreNoJournalCallStarts)
{
    // The context is set up without a structure store. Both calls must then return an empty result
    // at once, which callers have to check before they wait on it.
    auto &vm = openTable();
    EXPECT_FALSE(vm.listStructureBatches());
    EXPECT_FALSE(vm.saveStructureDraft(AxisMutationBatch{}));
}

TEST_P(FillViewModelTest, TypedTextIsStoredOnlyWhenItIsAFigureTheTableTakes)
{
    stores->year().setCell(hospital(), table, 4, 5, 3);
    auto &vm = openTable();
    // The text is followed by the grid row and column: 3, 3 is stored as "5_5". The next two
    // entries are refused, one as a fraction and one as no figure, and must not disturb this
    // write.
    vm.enqueueTypedText(QStringLiteral("7"), 3, 3);
    vm.enqueueTypedText(QStringLiteral("1,5"), 3, 2);
    vm.enqueueTypedText(QStringLiteral("8-"), 4, 2);
    waitSaved();
    EXPECT_EQ(stores->year().cell(hospital(), table, 5, 5), 7.0);
    EXPECT_EQ(stores->year().cell(hospital(), table, 4, 5), 3.0);
    // The cell was empty before, so a refused text must leave no value there, not even a zero.
    EXPECT_FALSE(stores->year().cell(hospital(), table, 4, 6));
}

TEST_P(FillViewModelTest, TheChainStoresWritesInOrderAndZeroDeletes)
{
    auto &vm = openTable();
    // Three writes give three signals although two of them go to the same cell: the chain does not
    // merge them. The cell ends at 7 only if the writes run in the order they were queued.
    QSignalSpy persisted(&vm, &FormTableFillViewModel::persisted);
    vm.enqueueNumber(3, 2, 5);
    vm.enqueueNumber(3, 2, 7);
    vm.enqueueNumber(4, 3, 2);
    // Checked before any waiting: the chain must count as busy from the moment a write is queued.
    EXPECT_FALSE(vm.isPersistIdle());
    waitSaved();
    EXPECT_TRUE(vm.isPersistIdle());
    EXPECT_EQ(persisted.size(), 3);
    EXPECT_DOUBLE_EQ(vm.values().value(QStringLiteral("4_5")), 7);
    EXPECT_EQ(stores->year().cell(hospital(), table, 4, 5), 7.0);
    EXPECT_EQ(stores->year().cell(hospital(), table, 5, 6), 2.0);

    vm.enqueueNumber(3, 2, 0);
    waitSaved();
    // Zero removes the key from the copy in memory instead of keeping a zero under it.
    EXPECT_FALSE(vm.values().contains(QStringLiteral("4_5")));
    // Passes both when the store has no value and when it gives a zero, as either one reads as an
    // empty cell.
    EXPECT_FALSE(stores->year().cell(hospital(), table, 4, 5).value_or(0.0) != 0.0);
}

TEST_P(FillViewModelTest, AFailedWriteIsNoticedAndTheCopyStaysAsStored)
{
    auto &vm = openTable();
    // Dropped after the load, so that reading succeeds and just the write fails.
    stores->year().userData().execute(QStringLiteral("DROP TABLE \"data\""));
    QSignalSpy persisted(&vm, &FormTableFillViewModel::persisted);
    QSignalSpy notices(&vm, &FormTableFillViewModel::notice);
    vm.enqueueNumber(3, 2, 9);
    waitSaved();
    ASSERT_EQ(persisted.size(), 1);
    // The first argument of the signal tells whether the write succeeded; the signal is sent for a
    // failure too.
    EXPECT_FALSE(persisted.first().first().toBool());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().first().toString().startsWith(QStringLiteral("Не удалось сохранить: ")));
    // The copy takes a figure only once it is stored, so the 9 must not appear here.
    EXPECT_FALSE(vm.values().contains(QStringLiteral("4_5")));
}

TEST_P(FillViewModelTest, ChecksSavedFiguresStepsViolationsAndRechecksAfterASave)
{
    // The two controls require a zero in column 3 of data rows 1 and 2. Counted from one with the
    // side titles, that column is grid column 2, and the rows are grid rows 3 and 4. An empty
    // table therefore passes, and writing 1 to each cell breaks one control.
    const QString form = QStringLiteral("Ф11");
    stores->year().addControl(form, QStringLiteral("(3000)"), QStringLiteral("СТР1ГР3"), QStringLiteral("="),
                              QStringLiteral("0"), {}, QStringLiteral("Первая"));
    stores->year().addControl(form, QStringLiteral("(3000)"), QStringLiteral("СТР2ГР3"), QStringLiteral("="),
                              QStringLiteral("0"), {}, QStringLiteral("Вторая"));
    auto &vm = openTable();
    QSignalSpy applied(&vm, &FormTableFillViewModel::checkApplied);
    vm.startControlCheck();
    ASSERT_TRUE(applied.wait(10000));
    EXPECT_TRUE(vm.controlCheckMode());
    EXPECT_TRUE(vm.controlViolations().isEmpty());
    EXPECT_TRUE(vm.currentViolationDescription().isEmpty());
    // Both figures fail; the recheck follows the saves on its own.
    QSignalSpy recheck(&vm, &FormTableFillViewModel::controlRecheckStarted);
    vm.enqueueNumber(3, 2, 1);
    vm.enqueueNumber(4, 2, 1);
    // A recheck may run between the two saves and find one violation only, so the test keeps
    // waiting until both are there. Each wait has its own time limit, which ends the test if no
    // further result comes.
    while (vm.controlViolations().size() < 2)
        ASSERT_TRUE(applied.wait(10000));
    EXPECT_FALSE(recheck.isEmpty());
    EXPECT_FALSE(applied.last().at(0).toBool()); // a recheck does not notify
    EXPECT_EQ(vm.controlViolationIndex(), 0);
    EXPECT_FALSE(vm.leftHighlightKeys().isEmpty());
    EXPECT_TRUE(vm.currentViolationDescription().startsWith(QStringLiteral("Ошибка 1 / 2:")));

    const QSet<QString> first = vm.leftHighlightKeys();
    // Two violations allow the indexes 0 and 1. Steps stop at the ends and do not wrap: +1 from 1
    // stays at 1, -1 from 0 stays at 0, and +5 from 0 ends at 1. The call still returns true when
    // the index did not move.
    const struct {
        int delta;
        int index;
    } steps[] = {{+1, 1}, {+1, 1}, {-1, 0}, {-1, 0}, {+5, 1}};
    for (const auto &s : steps) {
        EXPECT_TRUE(vm.stepViolation(s.delta));
        EXPECT_EQ(vm.controlViolationIndex(), s.index) << s.delta;
    }
    // The last step ended on the second violation, whose highlighted cells differ from those of
    // the first.
    EXPECT_NE(vm.leftHighlightKeys(), first);
    // An index below the range is brought up to 0 and still counts as a selection.
    EXPECT_TRUE(vm.selectViolation(-3));
    EXPECT_EQ(vm.controlViolationIndex(), 0);

    vm.disableControlCheckMode();
    EXPECT_FALSE(vm.controlCheckMode());
    EXPECT_TRUE(vm.controlViolations().isEmpty());
    EXPECT_TRUE(vm.leftHighlightKeys().isEmpty());
    // With no violations left there is nothing to step to, and only then does the step return
    // false.
    EXPECT_FALSE(vm.stepViolation(+1));
}

TEST_P(FillViewModelTest, StepsAndBackLeadToTheRightRoutes)
{
    auto &vm = openTable();
    // The table's place in the navigation comes from the year's data, so the test handles both a
    // first table, which has nothing before it, and a later one.
    const auto at = vm.tableNavIndex();
    ASSERT_TRUE(at);
    const auto &items = vm.navItems();
    if (*at > 0)
        EXPECT_EQ(vm.adjacentTablePath(-1), QStringLiteral("/form-data-entry/table/%1/%2")
                                                 .arg(hospital())
                                                 .arg(items[*at - 1].tableId));
    else
        EXPECT_FALSE(vm.adjacentTablePath(-1));
    // A step as long as the whole list lands past its end from any starting index, so no path may
    // come back.
    EXPECT_FALSE(vm.adjacentTablePath(int(items.size())));
    EXPECT_EQ(vm.backFallbackPath(), QStringLiteral("/form-data-entry"));

    // These view models are never loaded: the way back has to follow from the parameters alone.
    // The flag for calculated forms takes precedence over the report's own list of forms.
    const struct {
        bool calculated;
        QString back;
    } summaries[] = {{false, QStringLiteral("/summary-reports/77/forms")},
                     {true, QStringLiteral("/calculated-forms")}};
    for (const auto &c : summaries) {
        FormTableFillScreenParams params;
        params.summaryReportId = 77;
        params.tableId = table;
        params.returnToCalculatedForms = c.calculated;
        FormTableFillViewModel summary(context, params);
        EXPECT_EQ(summary.backFallbackPath(), c.back);
    }
}

TEST_P(FillViewModelTest, LeavingSavesWhatIsPendingOnce)
{
    auto &vm = openTable();
    QSignalSpy left(&vm, &FormTableFillViewModel::left);
    int navigated = 0;
    // Still pending when leaving starts, so the stored 4 at the end shows that leaving waited for
    // the write.
    vm.enqueueNumber(3, 2, 4);
    vm.leave(1.0, true, [&] { ++navigated; });
    // The second call arrives while the first is still leaving. It must be ignored, or the user
    // would be taken away twice.
    vm.leave(1.0, true, [&] { ++navigated; });
    EXPECT_TRUE(vm.isLeaving());
    ASSERT_TRUE(left.wait(10000));
    EXPECT_EQ(navigated, 1);
    EXPECT_EQ(stores->year().cell(hospital(), table, 4, 5), 4.0);
}

// A stand-in for a feature's extension: each answer names the kind and what
// it was asked.
class NamingExtension final : public FormTableFillExtension {
public:
    // The mark is 100 for the summary kind and 200 for the calculated kind, so any result shows
    // which extension produced it.
    explicit NamingExtension(double mark) : _mark(mark) {}

    std::function<CellValueMap()> recalculation(const AppContext &, const FormTableFillSummaryTable &table,
                                                bool round) const override
    {
        // The returned function may run after this call has ended, so it holds copies of the mark
        // and the table rather than references to the arguments.
        return [mark = _mark, table, round] {
            // With mark 100, report 7 and rounding this gives 107.5; the half shows that the
            // rounding flag was passed on.
            return CellValueMap{{QStringLiteral("4_4"), mark + table.summaryReportId + (round ? 0.5 : 0)}};
        };
    }
    std::function<std::optional<FormTableSummaryBreakdownTable>()>
    breakdown(const AppContext &, const FormTableFillSummaryTable &table, qint64 dataColumn, qint64 dataRow,
              FormTableSummaryBreakdownKind kind) const override
    {
        return [mark = _mark, table, dataColumn, dataRow, kind] {
            FormTableSummaryBreakdownTable out;
            out.title = QStringLiteral("%1 %2 %3 %4 %5 %6")
                            .arg(mark)
                            .arg(table.summaryReportId)
                            .arg(table.year)
                            .arg(dataColumn)
                            .arg(dataRow)
                            .arg(formTableSummaryBreakdownKindName(kind));
            return std::optional(out);
        };
    }
    std::function<QMap<QString, int>()> formulaMasks(const AppContext &, qint64, int dataColumns,
                                                     int dataRows) const override
    {
        return [mark = _mark, dataColumns, dataRows] {
            // Three columns and four rows with mark 200 give 200 + 30 + 4 = 234. Swapped arguments
            // would give 243.
            return QMap<QString, int>{{QStringLiteral("0_c0"), int(mark) + dataColumns * 10 + dataRows}};
        };
    }

private:
    double _mark;
};

// The work of a summary's and of a calculated table is what the extension
// of that kind gives: the view model picks the kind, runs the work and takes
// its result in. With no extension added the table recalculates, tints and
// breaks down nothing, and says so for the recalculation.
TEST_P(FillViewModelTest, SummaryAndCalculatedTablesGetTheirWorkFromTheirKindsExtension)
{
    struct Restore {
        ~Restore()
        {
            registerSummaryTableFillExtension();
            registerCalculatedTableFillExtension();
        }
    } restore;
    const qint64 report = stores->year().ids().summaryReport;
    const auto recalculated = [&](FormTableFillViewModel &vm, bool round) {
        bool finished = false;
        vm.recalculate(round, [&] { finished = true; });
        EXPECT_TRUE(waitFor([&] { return finished; }));
        return vm.storedValue(4, 4);
    };
    // Only the recalculation follows the flag for calculated forms: it gives 100 plus the report
    // without the flag and 200 plus the report with it. The breakdown comes from the summary
    // extension and the masks from the calculated one in both cases, so their expected values stay
    // the same.
    const struct {
        std::shared_ptr<const FormTableFillExtension> summary, calculated;
        bool returnToCalculatedForms;
        double recalculatedValue;
        QString breakdownTitle;
        int mask;
    } cases[] = {
        {std::make_shared<NamingExtension>(100), std::make_shared<NamingExtension>(200), false,
         100 + double(report) + 0.5, QStringLiteral("100 %1 2025 1 2 row").arg(report), 200 + 34},
        {std::make_shared<NamingExtension>(100), std::make_shared<NamingExtension>(200), true,
         200 + double(report) + 0.5, QStringLiteral("100 %1 2025 1 2 row").arg(report), 200 + 34},
        {nullptr, nullptr, true, 0, QString(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.recalculatedValue);
        // A null pointer must clear what the previous case registered, otherwise the last case
        // would still get its answers. Both kinds are set before the table is opened.
        form_table_fill_extensions::add(FormTableFillKind::summary, c.summary);
        form_table_fill_extensions::add(FormTableFillKind::calculated, c.calculated);
        FormTableFillScreenParams params;
        params.summaryReportId = report;
        params.tableId = table;
        params.returnToCalculatedForms = c.returnToCalculatedForms;
        auto &vm = open(params);
        ASSERT_FALSE(vm.loadError());
        // Connected after the load, so the single notice counted below belongs to the
        // recalculation.
        QSignalSpy notices(&vm, &FormTableFillViewModel::notice);
        EXPECT_EQ(recalculated(vm, true), c.recalculatedValue);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices.first().first().toString(),
                  c.summary ? QStringLiteral("Готово!")
                            : QStringLiteral("Не удалось пересчитать таблицу: Пересчёт таблицы этого вида недоступен"));
        auto breakdown = vm.loadSummaryBreakdown(1, 2, FormTableSummaryBreakdownKind::row);
        breakdown.waitForFinished();
        // Without an extension the future still finishes, but with an empty result, which is
        // compared as an empty title.
        EXPECT_EQ(breakdown.result() ? breakdown.result()->title : QString(), c.breakdownTitle);
        auto masks = vm.loadFormulaMasks(3, 4);
        masks.waitForFinished();
        // A missing key reads as 0, the value expected when no extension gives masks.
        EXPECT_EQ(masks.result().value(QStringLiteral("0_c0")), c.mask);
    }
}

// Runs every test of the fixture once per store kind; the lambda gives the runs readable names in
// place of numbers.
INSTANTIATE_TEST_SUITE_P(Stores, FillViewModelTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "local" : "remote"; });

} // namespace
