// The form entry view model over the real store, locally and remotely.
#include "core/async/serial_executor.h"
#include "features/form_data_entry/presentation/form_data_entry_view_model.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "form_data_entry_test_stores.h"
#include "features/form_data_entry/presentation/form_data_entry_screen.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/api/server_connection_error.h"
#include "shared/app/app_context.h"
#include "shared/presentation/widgets/server_connection_lost_view.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class FormEntryViewModelTest : public ::testing::TestWithParam<StoreKind> {
protected:
    std::shared_ptr<FormDataEntryViewModel> make(std::optional<QSet<qint64>> allowed = std::nullopt)
    {
        FormDataEntryRepository *store = &stores.store();
        return std::make_shared<FormDataEntryViewModel>(
            std::shared_ptr<FormDataEntryRepository>(store, [](auto *) {}), executor, allowed);
    }
    void waitIdle(FormDataEntryViewModel &vm)
    {
        QSignalSpy changed(&vm, &FormDataEntryViewModel::stateChanged);
        while (vm.state().loading)
            ASSERT_TRUE(changed.wait(10000));
    }
    FormDataEntryTestStores stores{GetParam()};
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
};

TEST_P(FormEntryViewModelTest, TreeTerritoryAndOrganisation)
{
    auto vm = make();
    vm->load();
    waitIdle(*vm);
    ASSERT_EQ(vm->state().adminTree.size(), 2);
    const OrganisationTreeNode territory = vm->state().adminTree.first();
    vm->selectLeaf(territory);
    EXPECT_FALSE(vm->state().loading);
    EXPECT_EQ(vm->state().selectedLeaf->id, territory.id);
    EXPECT_TRUE(vm->state().formsForLeaf.isEmpty());
    vm->selectLeaf(territory.children.first());
    EXPECT_TRUE(vm->state().loading);
    EXPECT_FALSE(vm->state().selectedLeaf);
    waitIdle(*vm);
    EXPECT_EQ(vm->state().selectedLeaf->id, territory.children.first().id);
    EXPECT_FALSE(vm->state().formsForLeaf.isEmpty());
    vm->stageReturnFromTable(FormDataEntryTableReturn{1, 2, std::nullopt});
    EXPECT_TRUE(vm->state().pendingReturnFromTable);
    vm->clearPendingReturnFromTable();
    EXPECT_FALSE(vm->state().pendingReturnFromTable);
}

TEST_P(FormEntryViewModelTest, RestrictedUserSeesOnlyAllowedNodes)
{
    const qint64 org = stores.year().ids().orgNorthHospital;
    auto vm = make(QSet<qint64>{org});
    vm->load();
    waitIdle(*vm);
    ASSERT_EQ(vm->state().adminTree.size(), 1);
    EXPECT_EQ(vm->state().adminTree.first().id, org);
    OrganisationTreeNode other;
    other.id = stores.year().ids().orgSouthHospital;
    vm->selectLeaf(other);
    EXPECT_FALSE(vm->state().selectedLeaf);
}

INSTANTIATE_TEST_SUITE_P(Stores, FormEntryViewModelTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "local" : "remote"; });

} // namespace

TEST(FormEntryConnectionLost, AnUnreachableServerShowsTheRetryViewUntilALoadSucceeds)
{
    // A port nothing listens on: every call fails as a connection failure.
    OrvantaApiClient client(QStringLiteral("http://127.0.0.1:1"), QString());
    auto store = std::make_shared<RemoteFormDataEntryRepository>(client);
    auto executor = std::make_shared<SerialExecutor>();
    auto vm = std::make_shared<FormDataEntryViewModel>(store, executor, std::nullopt);
    FormDataEntryScreen screen(std::make_shared<AppContext>(), vm);
    QSignalSpy changed(vm.get(), &FormDataEntryViewModel::stateChanged);
    vm->load();
    while (vm->state().loading)
        ASSERT_TRUE(changed.wait(20000));
    EXPECT_TRUE(vm->state().connectionLost);
    ASSERT_TRUE(vm->state().errorMessage);
    ASSERT_TRUE(screen.connectionLostView());
    EXPECT_EQ(screen.connectionLostView()->message(), serverConnectionUserMessage());
    executor->drain();
}
