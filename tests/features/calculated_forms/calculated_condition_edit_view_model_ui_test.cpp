// The condition dialog's view model without a window, over the local year
// and through a server on 127.0.0.1: what the dialog opens with, its writes,
// and every failure as a signal.
#include "../form_data_entry/form_data_entry_test_stores.h"

#include "core/async/serial_executor.h"
#include "features/calculated_forms/data/calculation_conditions_repository.h"
#include "features/calculated_forms/presentation/calculated_condition_edit_view_model.h"
#include "support/gtest_qt_printers.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Runs each test twice, once per StoreKind, so both kinds of store must give the view model the
// same behaviour.
class CalculatedConditionEditViewModelTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        stores = std::make_unique<FormDataEntryTestStores>(GetParam());
        CalculationConditionsRepository *conditions = &stores->conditions();
        FormDataEntryRepository *store = &stores->store();
        // The view model wants shared pointers, but the repositories belong to stores. The empty
        // deleters lend them without passing ownership, so the view model must not outlive stores.
        vm = std::make_unique<CalculatedConditionEditViewModel>(
            std::shared_ptr<CalculationConditionsRepository>(conditions, [](auto *) {}),
            std::shared_ptr<FormDataEntryRepository>(store, [](auto *) {}), executor);
    }

    void TearDown() override
    {
        // The order matters: the executor is drained first so that no queued job still uses the
        // repositories, then the view model goes, and the stores it points into go last.
        executor->drain();
        vm.reset();
        stores.reset();
    }

    qint64 table() const { return stores->year().ids().tableF99_1000; }

    std::unique_ptr<FormDataEntryTestStores> stores;
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
    std::unique_ptr<CalculatedConditionEditViewModel> vm;
};

// Names the two runs Local and Remote in the test output; the names have to be unique within the
// suite.
INSTANTIATE_TEST_SUITE_P(Stores, CalculatedConditionEditViewModelTest,
                         ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "Local" : "Remote"; });

} // namespace

TEST_P(CalculatedConditionEditViewModelTest, OpensWithTheTreeTheStoredConditionAndTheNames)
{
    QSignalSpy loaded(vm.get(), &CalculatedConditionEditViewModel::loaded);
    // Mind the argument order: load() takes table, row, column, while loadCalculatedCondition()
    // takes column, row, table. The call here and the one below both mean row 1, column 0.
    vm->load(table(), 1, 0);
    // The spy is created before load(), and the wait returns false after ten seconds without a
    // signal, so a lost answer fails the test and does not hang it.
    ASSERT_TRUE(loaded.wait(10000));
    const auto data = loaded[0][0].value<CalculatedConditionEditData>();
    EXPECT_EQ(data.types, stores->conditions().loadMedicalTypesTreeForFormulas());
    EXPECT_EQ(data.stored, stores->conditions().loadCalculatedCondition(0, 1, table()));
    // Without this check the comparison above would also pass if both sides had found no
    // condition.
    ASSERT_TRUE(data.stored);
    EXPECT_EQ(data.names, stores->store().loadFormAndTableNames(table()));
}

TEST_P(CalculatedConditionEditViewModelTest, SavesAndDeletesThroughTheStore)
{
    CalculatedConditionRecord record;
    record.tableId = table();
    record.rowIndex = 2;
    record.columnIndex = -1;
    record.formula = QStringLiteral("Ф11Т[1000]СТР1ГР3");
    QSignalSpy written(vm.get(), &CalculatedConditionEditViewModel::written);
    vm->save(record);
    ASSERT_TRUE(written.wait(10000));
    // Read back directly from the repository, so the check does not rely on the view model's own
    // report. The key is column -1, row 2.
    EXPECT_EQ(stores->conditions().loadCalculatedCondition(-1, 2, table()), record);
    vm->remove(table(), 2, -1);
    // wait() needs a new emission, so the signal left over from the save cannot stand in for the
    // one from the delete.
    ASSERT_TRUE(written.wait(10000));
    EXPECT_FALSE(stores->conditions().loadCalculatedCondition(-1, 2, table()));
}

// A store's refusal and a view model without stores both come back as
// signals with the text to show; nothing is written.
TEST_P(CalculatedConditionEditViewModelTest, FailuresComeBackAsSignals)
{
    const qint64 unknown = 987654;
    CalculatedConditionRecord onUnknown;
    onUnknown.tableId = unknown;
    // Has neither stores nor an executor, so its calls must report the failure without touching
    // any of them.
    CalculatedConditionEditViewModel bare(nullptr, nullptr, nullptr);
    // Each case names the view model, the call and the signal expected from it. Where text is
    // empty the store words the message, and the test only asks that there is one.
    const struct {
        const char *name;
        CalculatedConditionEditViewModel *vm;
        std::function<void(CalculatedConditionEditViewModel &)> call;
        bool isLoad;
        std::optional<QString> text;
    } cases[] = {
        {"read of an unknown table", vm.get(), [&](auto &m) { m.load(unknown, 0, 0); }, true, std::nullopt},
        {"save on an unknown table", vm.get(), [&](auto &m) { m.save(onUnknown); }, false, std::nullopt},
        {"delete on an unknown table", vm.get(), [&](auto &m) { m.remove(unknown, 0, 0); }, false, std::nullopt},
        {"read without stores", &bare, [&](auto &m) { m.load(table(), 0, 0); }, true,
         QStringLiteral("Нет хранилища данных формы")},
        {"save without stores", &bare, [&](auto &m) { m.save(onUnknown); }, false,
         QStringLiteral("Нет хранилища данных формы")},
    };
    // Counted on the known table before the failing calls and compared at the end, to show that
    // none of them changed its conditions.
    const qsizetype stored = stores->conditions().loadCalculatedConditions(table()).size();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The spies are attached before the call, because a failure may be signalled while the
        // call is still running.
        QSignalSpy failed(c.vm, c.isLoad ? &CalculatedConditionEditViewModel::loadFailed
                                         : &CalculatedConditionEditViewModel::writeFailed);
        QSignalSpy loaded(c.vm, &CalculatedConditionEditViewModel::loaded);
        QSignalSpy written(c.vm, &CalculatedConditionEditViewModel::written);
        c.call(*c.vm);
        // wait() only notices signals sent after it starts, so a failure that has already arrived
        // is looked for first.
        ASSERT_TRUE(failed.count() > 0 || failed.wait(10000));
        EXPECT_FALSE(failed[0][0].toString().isEmpty());
        if (c.text) {
            EXPECT_EQ(failed[0][0].toString(), *c.text);
        }
        EXPECT_EQ(loaded.count(), 0);
        EXPECT_EQ(written.count(), 0);
    }
    EXPECT_EQ(stores->conditions().loadCalculatedConditions(table()).size(), stored);
}
