// The form entry view model over the real store, locally and remotely.
#include "core/async/serial_executor.h"
#include "features/form_data_entry/presentation/form_data_entry_view_model.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "fill_screen_test_context.h"
#include "form_data_entry_test_stores.h"
#include "features/form_data_entry/presentation/form_data_entry_screen.h"
#include "features/form_data_entry/domain/form_tree_keys.h"
#include "shared/presentation/tree/orvanta_tree_view.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/api/server_connection_error.h"
#include "shared/app/app_context.h"
#include "shared/presentation/widgets/server_connection_lost_view.h"
#include "support/gtest_qt_printers.h"

#include "core/utils/legacy_text.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each case runs once per store kind, with a fixture year of its own. The executor is declared
// after the stores, so the fixture lets go of it first.
class FormEntryViewModelTest : public ::testing::TestWithParam<StoreKind> {
protected:
    // With no argument the view model gets no restriction; a set limits it to the organisations
    // with those ids.
    std::shared_ptr<FormDataEntryViewModel> make(std::optional<QSet<qint64>> allowed = std::nullopt)
    {
        // The fixture keeps ownership of the store. The shared pointer made from it has a deleter
        // that does nothing, as otherwise the store would be deleted twice.
        FormDataEntryRepository *store = &stores.store();
        // The transfer and print stores of the same kind come from the context.
        return std::make_shared<FormDataEntryViewModel>(
            std::shared_ptr<FormDataEntryRepository>(store, [](auto *) {}), executor, allowed,
            fillScreenTestContext(stores, executor));
    }
    // Returns at once when nothing is loading. A failed assertion leaves only this helper, so the
    // calling test goes on after a timeout.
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
    // A territory is settled within the call: it becomes the selected leaf at once, with no forms
    // and no loading.
    vm->selectLeaf(territory);
    EXPECT_FALSE(vm->state().loading);
    EXPECT_EQ(vm->state().selectedLeaf->id, territory.id);
    EXPECT_TRUE(vm->state().formsForLeaf.isEmpty());
    vm->selectLeaf(territory.children.first());
    EXPECT_TRUE(vm->state().loading);
    // For an organisation the selection stays empty until its forms have arrived, so the leaf and
    // the forms list change together.
    EXPECT_FALSE(vm->state().selectedLeaf);
    waitIdle(*vm);
    EXPECT_EQ(vm->state().selectedLeaf->id, territory.children.first().id);
    EXPECT_FALSE(vm->state().formsForLeaf.isEmpty());
    // A staged return stays in the state until it is cleared explicitly.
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
    // The allowed hospital stands at the root here, without the territory above it that an
    // unrestricted tree shows.
    ASSERT_EQ(vm->state().adminTree.size(), 1);
    EXPECT_EQ(vm->state().adminTree.first().id, org);
    // The restricted tree does not offer this hospital, so its node is made by hand.
    OrganisationTreeNode other;
    other.id = stores.year().ids().orgSouthHospital;
    vm->selectLeaf(other);
    EXPECT_FALSE(vm->state().selectedLeaf);
}

// The stored figures the next tests watch: one in each table of Ф11 of the
// northern hospital and one of the southern.
struct WatchedCells {
    // An empty optional is a cell with no stored figure, which the defaulted comparison tells
    // apart from a stored zero.
    std::optional<double> northFirst, northSecond, southFirst;
    bool operator==(const WatchedCells &) const = default;
};

// Reads the fixture year directly and not through the view model, so the check does not depend on
// the store under test.
WatchedCells watched(const FixtureYear &year)
{
    const auto &ids = year.ids();
    return {year.cell(ids.orgNorthHospital, ids.tableF11_1000, FixtureYear::storedColumn(3), FixtureYear::storedRow(2, 1)),
            year.cell(ids.orgNorthHospital, ids.tableF11_2000, FixtureYear::storedColumn(2), FixtureYear::storedRow(1, 1)),
            year.cell(ids.orgSouthHospital, ids.tableF11_1000, FixtureYear::storedColumn(3), FixtureYear::storedRow(2, 1))};
}

// The first callback takes progress and ignores it; the second answers whether to stop. kCancelled
// says yes from the very first question.
const FormDataEntryJob kRunning{[](const FormEntryControlsCheckProgress &) {}, [] { return false; }};
const FormDataEntryJob kCancelled{[](const FormEntryControlsCheckProgress &) {}, [] { return true; }};

TEST_P(FormEntryViewModelTest, ReadsTheFormsTreeItsScreenAsksFor)
{
    const auto &ids = stores.year().ids();
    auto vm = make();
    QList<qint64> tableIds;
    // result() blocks until the future is done, so these calls need no waitIdle.
    for (const FormDataTableSummary &t : vm->loadTablesForForm(ids.formF11).result())
        tableIds << t.id;
    EXPECT_EQ(tableIds, (QList<qint64>{ids.tableF11_1000, ids.tableF11_2000}));
    EXPECT_EQ(vm->loadFormIdForTable(ids.tableF11_2000).result(), ids.formF11);
    // An id that belongs to no table gives an empty answer, not an error.
    EXPECT_EQ(vm->loadFormIdForTable(ids.tableF11_2000 + 1000).result(), std::nullopt);
    QSet<qint64> formIds;
    for (const FormDataFormSummary &f : vm->loadAllFormSummaries().result())
        formIds << f.id;
    // This list includes Ф99, which the forms tree of an organisation leaves out. Comparing sets
    // ignores the order.
    EXPECT_EQ(formIds, (QSet<qint64>{ids.formF11, ids.formF99}));
}

TEST_P(FormEntryViewModelTest, TheFormsTreeNamesItsOrganisationAndListsTablesInPlainTextOrder)
{
    FixtureYear &year = stores.year();
    const auto &ids = year.ids();
    const qint64 form = year.addForm(QStringLiteral("Ф12"), QStringLiteral("Кадры"), 0);
    QHash<QString, qint64> tables;
    // The names tell two orders apart: by character code they sort as A2, B1, a1, b2, while
    // ignoring case would give a1, A2, B1, b2.
    for (const char *name : {"b2", "a1", "B1", "A2"})
        tables.insert(QString::fromLatin1(name),
                      year.addTable(form, QString::fromLatin1(name), QStringLiteral("Штаты"), 1, 1, 3, 3));
    // The new form is tied to the hospitals' type, and the northern hospital then lists it.
    year.linkTypeToForm(ids.typeHospitals, form);
    auto vm = make();
    // The screen exists before the first load, so it has to follow the view model's changes from
    // the empty state on.
    FormDataEntryScreen screen(std::make_shared<AppContext>(), vm);
    screen.resize(1000, 600);
    screen.show();
    vm->load();
    waitIdle(*vm);
    // With nothing selected the tree has no title and shows a prompt to choose an organisation.
    EXPECT_FALSE(screen.formsTree()->config().title);
    EXPECT_EQ(screen.formsTree()->config().emptyMessage, QStringLiteral("Выберите медучреждение нижнего уровня слева."));
    OrganisationTreeNode hospital;
    for (const OrganisationTreeNode &territory : vm->state().adminTree)
        for (const OrganisationTreeNode &org : territory.children)
            if (org.id == ids.orgNorthHospital)
                hospital = org;
    // If the search found nothing, the node would still be a default one, and the steps below
    // would select the wrong thing.
    ASSERT_EQ(hospital.id, ids.orgNorthHospital);
    vm->selectLeaf(hospital);
    waitIdle(*vm);

    OrvantaTreeView *tree = screen.formsTree();
    EXPECT_EQ(tree->config().title, QStringLiteral("Формы: ЦРБ Северная"));
    // Ф99 is calculated and stays out.
    QStringList forms;
    for (const OrvantaTreeNodeData &node : tree->config().nodes)
        forms << node.title;
    // Ф12 comes before Ф11, so the forms are not simply sorted by name.
    EXPECT_EQ(forms, (QStringList{QStringLiteral("Ф12 - Кадры"), QStringLiteral("Ф11 - Сведения о коечном фонде")}));

    // Opening the form loads its tables; the tree expands it a frame later.
    tree->clickRow(formTreeKey(form), OrvantaTreeView::Region::expander);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->expandedKeys().contains(formTreeKey(form)); }, 10000));
    QStringList keys;
    QStringList titles;
    for (const OrvantaTreeRow &row : tree->rows()) {
        // Forms are the rows at depth 0 and their tables the rows at depth 1. One form is
        // expanded, so these rows are the tables of Ф12.
        if (row.depth == 1) {
            keys << row.key;
            titles << row.title;
        }
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("A2 Штаты"), QStringLiteral("B1 Штаты"), QStringLiteral("a1 Штаты"),
                                   QStringLiteral("b2 Штаты")}));
    // The key ties the row to the id of table A2, which a matching title alone would not prove.
    EXPECT_EQ(keys.first(), tableTreeKey(form, tables.value(QStringLiteral("A2"))));
}

TEST_P(FormEntryViewModelTest, EachClearingDeletesOnlyItsOwnFigures)
{
    const auto &ids = stores.year().ids();
    const int year = stores.year().year();
    const WatchedCells before = watched(stores.year());
    // All three figures must exist at the start: two are dereferenced below, and a missing one
    // would make its check meaningless.
    ASSERT_TRUE(before.northFirst && before.northSecond && before.southFirst);
    const struct {
        const char *what;
        std::function<QFuture<void>(FormDataEntryViewModel &)> clear;
        WatchedCells left;
    } cases[] = {
        {"a table", [&](auto &vm) { return vm.clearTable(ids.orgNorthHospital, ids.tableF11_1000, year); },
         {std::nullopt, before.northSecond, before.southFirst}},
        {"a form", [&](auto &vm) { return vm.clearForm(ids.orgNorthHospital, ids.formF11, year); },
         {std::nullopt, std::nullopt, before.southFirst}},
        {"an organisation", [&](auto &vm) { return vm.clearHospital(ids.orgNorthHospital, year); },
         {std::nullopt, std::nullopt, before.southFirst}},
    };
    auto vm = make();
    for (const auto &c : cases) {
        // The previous case removed the northern figures, so both are put back before each
        // clearing. The southern one is never rewritten, so damage from any of the cases stays
        // visible.
        stores.year().setCellAt(ids.orgNorthHospital, ids.tableF11_1000, 1, 3, *before.northFirst);
        stores.year().setCellAt(ids.orgNorthHospital, ids.tableF11_2000, 1, 2, *before.northSecond);
        c.clear(*vm).waitForFinished();
        const WatchedCells left = watched(stores.year());
        // A cleared figure may leave its row with nothing in it.
        EXPECT_EQ(left.northFirst.value_or(0), c.left.northFirst.value_or(0)) << c.what;
        EXPECT_EQ(left.northSecond.value_or(0), c.left.northSecond.value_or(0)) << c.what;
        // This figure is compared as an optional, without the allowance for an emptied row,
        // because no clearing may touch it.
        EXPECT_EQ(left.southFirst, c.left.southFirst) << c.what;
    }
}

TEST_P(FormEntryViewModelTest, AnOrganisationGoesOutToAFileAndComesBackFromIt)
{
    const auto &ids = stores.year().ids();
    const int year = stores.year().year();
    const WatchedCells before = watched(stores.year());
    auto vm = make();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("north.ovd"));
    // The node is built by hand; its title is the name that appears in the message below.
    const OrganisationTreeNode north{ids.orgNorthHospital, QStringLiteral("ЦРБ Северная"), 0, {}};
    EXPECT_EQ(vm->exportHospital(north, year, path).result(),
              QStringLiteral("Данные по ЦРБ Северная за %1 год выгружены в файл %2").arg(year).arg(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The import takes the decoded text of the file, not its path.
    const QString text = decodeBytes(file.readAll());
    // Without this clearing the import would have nothing to restore, and the final comparison
    // would pass even if it did nothing.
    vm->clearHospital(ids.orgNorthHospital, year).waitForFinished();
    ASSERT_EQ(watched(stores.year()).northFirst.value_or(0), 0);

    // A job cancelled before it ran changes nothing and answers nothing.
    EXPECT_EQ(vm->importHospital(kCancelled, false, ids.orgNorthHospital, {}, text, false, year).result(),
              std::nullopt);
    EXPECT_EQ(watched(stores.year()).northFirst.value_or(0), 0);

    const auto report = vm->importHospital(kRunning, false, ids.orgNorthHospital, {}, text, false, year).result();
    ASSERT_TRUE(report);
    EXPECT_GT(report->tables, 0);
    // The whole structure is compared, so both northern figures must be back exactly and the
    // southern one unchanged.
    EXPECT_EQ(watched(stores.year()), before);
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
    // The screen is attached before the load, so it sees the failure arrive as a state change.
    FormDataEntryScreen screen(std::make_shared<AppContext>(), vm);
    QSignalSpy changed(vm.get(), &FormDataEntryViewModel::stateChanged);
    vm->load();
    while (vm->state().loading)
        ASSERT_TRUE(changed.wait(20000));
    EXPECT_TRUE(vm->state().connectionLost);
    ASSERT_TRUE(vm->state().errorMessage);
    ASSERT_TRUE(screen.connectionLostView());
    EXPECT_EQ(screen.connectionLostView()->message(), serverConnectionUserMessage());
    // The executor is drained while the client, on which the store was built, still exists.
    executor->drain();
}
