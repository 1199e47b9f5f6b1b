// Coming back to the form entry screen from a table, locally and through a
// server on 127.0.0.1: the table is highlighted again and both menu rows
// enable what a fresh selection of that table enables.
#include "core/async/serial_executor.h"
#include "core/router/orvanta_router.h"
#include "core/router/presentation/orvanta_router_host.h"
#include "features/form_data_entry/domain/form_tree_keys.h"
#include "features/form_data_entry/presentation/form_data_entry_screen.h"
#include "features/form_data_entry/presentation/form_data_entry_screen_routes.h"
#include "features/form_data_entry/presentation/form_data_entry_view_model.h"
#include "features/form_data_entry/presentation/form_table_fill_worksheet_screen.h"
#include "fill_screen_test_context.h"
#include "form_data_entry_test_stores.h"
#include "shared/app/app_context.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/tree/orvanta_tree_view.h"
#include "support/ui_wait.h"

#include <QMainWindow>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Every entry of a menu row by id, with whether it is enabled.
void collectEnabled(const QList<OrvantaMenuEntry> &entries, const QString &row, QMap<QString, bool> &out)
{
    for (const OrvantaMenuEntry &e : entries) {
        if (e.kind == OrvantaMenuEntry::Kind::divider)
            continue;
        out.insert(row + QLatin1Char('/') + e.id, e.enabled);
        collectEnabled(e.children, row, out);
    }
}

// One line per entry, "<row>/<id> on|off", in id order.
std::string menusOf(const FormDataEntryScreen &screen)
{
    QMap<QString, bool> out;
    collectEnabled(screen.formsMenu()->entries(), QStringLiteral("forms"), out);
    collectEnabled(screen.organisationMenu()->entries(), QStringLiteral("organisation"), out);
    // The bar shows what its entries say.
    for (OrvantaMenuBarRow *row : {screen.formsMenu(), screen.organisationMenu()})
        for (const OrvantaMenuEntry &e : row->entries())
            if (QToolButton *b = row->buttonFor(e.id))
                out.insert(QStringLiteral("button/") + e.id, b->isEnabled());
    QString lines;
    for (auto it = out.cbegin(); it != out.cend(); ++it)
        lines += it.key() + (it.value() ? QStringLiteral(" on\n") : QStringLiteral(" off\n"));
    return lines.toStdString();
}

// What the forms tree has selected before the table is opened.
enum class Before { nothing, theForm };

struct ReturnCase {
    const char *name;
    Before before;
};

class TableReturnFixture {
protected:
    explicit TableReturnFixture(StoreKind kind) : _stores(kind)
    {
        _context = fillScreenTestContext(_stores, _executor);
        _window = std::make_unique<QMainWindow>();
        _window->resize(1200, 800);
    }

    ~TableReturnFixture()
    {
        _window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _executor->drain();
        _context->setRouter(nullptr);
    }

    const FixtureYear::Ids &ids() { return _stores.year().ids(); }
    QString organisationKey() { return QStringLiteral("a%1").arg(ids().orgNorthHospital); }
    QString formKey() { return formTreeKey(ids().formF11); }
    QString tableKey() { return tableTreeKey(ids().formF11, ids().tableF11_1000); }

    // Where the pointer goes for a row's title, in the window's terms.
    QPoint windowPoint(OrvantaTreeView *tree, const QString &key)
    {
        const QRect r = tree->rowRect(key);
        EXPECT_FALSE(r.isNull()) << key.toStdString();
        return tree->rowsViewport()->mapTo(_window.get(), QPoint(r.left() + r.width() / 2, r.center().y()));
    }

    // The pointer's gestures as the window delivers them.
    void click(OrvantaTreeView *tree, const QString &key)
    {
        QTest::mouseClick(_window->windowHandle(), Qt::LeftButton, {}, windowPoint(tree, key));
    }
    void doubleClick(OrvantaTreeView *tree, const QString &key)
    {
        QTest::mouseDClick(_window->windowHandle(), Qt::LeftButton, {}, windowPoint(tree, key));
    }

    // A click on a forms-tree row, waited on until the screen has made the
    // row its selection and built its menus again from it (a new bar).
    bool clickHandled(FormDataEntryScreen &screen, const QString &key)
    {
        const QPointer<QToolButton> before = screen.formsMenu()->buttonFor(QStringLiteral("form_entry_control"));
        click(screen.formsTree(), key);
        return waitUntil([&] {
            return screen.selectedFormsKey() == key
                && screen.formsMenu()->buttonFor(QStringLiteral("form_entry_control")) != before.data();
        });
    }

    // The same table chosen afresh by the pointer, coming from another table.
    std::string freshSelectionOfTheTable(FormDataEntryScreen &screen)
    {
        EXPECT_TRUE(clickHandled(screen, tableTreeKey(ids().formF11, ids().tableF11_2000)));
        EXPECT_TRUE(clickHandled(screen, tableKey()));
        const std::string fresh = menusOf(screen);
        EXPECT_NE(fresh.find("forms/form_entry_group_load_table on\n"), std::string::npos);
        EXPECT_NE(fresh.find("organisation/form_entry_clear_table on\n"), std::string::npos);
        return fresh;
    }

    bool tableHighlighted(const FormDataEntryScreen &screen)
    {
        const OrvantaTreeRow *row = screen.formsTree()->rowFor(tableKey());
        return screen.isVisible() && screen.selectedFormsKey() == tableKey() && row && row->selected;
    }

    FormDataEntryTestStores _stores;
    std::shared_ptr<SerialExecutor> _executor = std::make_shared<SerialExecutor>();
    std::shared_ptr<AppContext> _context;
    std::unique_ptr<QMainWindow> _window;
};

class FormEntryTableReturnTest : public ::testing::TestWithParam<std::tuple<StoreKind, ReturnCase>>,
                                 public TableReturnFixture {
protected:
    FormEntryTableReturnTest() : TableReturnFixture(std::get<0>(GetParam())) {}
    // The pages go before the router they show.
    ~FormEntryTableReturnTest() override { _window.reset(); }

    // The form entry route as the program registers it, in a window.
    FormDataEntryScreen *openEntryRoute()
    {
        registerFormDataEntryRoutes(_router, _context);
        _context->setRouter(&_router);
        _host = new OrvantaRouterHost(&_router);
        _window->setCentralWidget(_host);
        _window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(_window.get()));
        _router.go(QStringLiteral("/form-data-entry"));
        return qobject_cast<FormDataEntryScreen *>(_host->topPageWidget());
    }

    OrvantaRouter _router;
    OrvantaRouterHost *_host = nullptr;
};

class FormEntryPendingReturnTest : public ::testing::TestWithParam<StoreKind>, public TableReturnFixture {
protected:
    FormEntryPendingReturnTest() : TableReturnFixture(GetParam()) {}
};

} // namespace

// A double click opens the table and «←» comes back: the menus are those of
// the highlighted table at once, a click on it keeps them so, and they are
// what a fresh selection of the table gives.
TEST_P(FormEntryTableReturnTest, MenusFollowTheTableHighlightedOnTheWayBack)
{
    QPointer<FormDataEntryScreen> screen(openEntryRoute());
    ASSERT_TRUE(screen);
    const QString territory = QStringLiteral("a%1").arg(ids().territoryNorth);
    ASSERT_TRUE(waitUntil([&] { return screen->adminTree()->rowFor(territory); }));
    screen->adminTree()->clickRow(territory, OrvantaTreeView::Region::expander);
    ASSERT_TRUE(waitUntil([&] { return screen->adminTree()->rowFor(organisationKey()); }));
    screen->adminTree()->clickRow(organisationKey(), OrvantaTreeView::Region::title);
    ASSERT_TRUE(waitUntil([&] { return screen->formsTree()->rowFor(formKey()); }));
    const Before before = std::get<1>(GetParam()).before;
    screen->formsTree()->clickRow(formKey(), before == Before::theForm ? OrvantaTreeView::Region::title
                                                                       : OrvantaTreeView::Region::expander);
    ASSERT_TRUE(waitUntil([&] { return screen->formsTree()->rowFor(tableKey()); }));
    if (before == Before::theForm)
        ASSERT_TRUE(waitUntil([&] { return screen->selectedFormsKey() == formKey(); }));
    else
        ASSERT_FALSE(screen->selectedFormsKey());

    doubleClick(screen->formsTree(), tableKey());
    FormTableFillWorksheetScreen *table = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        table = qobject_cast<FormTableFillWorksheetScreen *>(_host->topPageWidget());
        return table && table->isVisible();
    }));
    table->breadcrumb()->backButton()->click();
    ASSERT_TRUE(waitUntil([&] { return screen && _host->topPageWidget() == screen.data() && tableHighlighted(*screen); }));
    const std::string afterReturn = menusOf(*screen);

    ASSERT_TRUE(clickHandled(*screen, tableKey())) << "a click on the highlighted table left the menus as they were";
    const std::string clickedAgain = menusOf(*screen);

    const std::string fresh = freshSelectionOfTheTable(*screen);
    EXPECT_EQ(afterReturn, fresh);
    EXPECT_EQ(clickedAgain, fresh);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, FormEntryTableReturnTest,
    ::testing::Combine(::testing::Values(StoreKind::local, StoreKind::remote),
                       ::testing::Values(ReturnCase{"NothingSelectedBefore", Before::nothing},
                                         ReturnCase{"TheFormSelectedBefore", Before::theForm})),
    [](const auto &info) {
        return std::string(std::get<0>(info.param) == StoreKind::local ? "local" : "remote") + "_"
            + std::get<1>(info.param).name;
    });

// A screen made while the table's ticket waits (the table left by going to
// the form entry route) picks the organisation and the table itself: its
// menus too are those of a fresh selection of the table.
TEST_P(FormEntryPendingReturnTest, MenusFollowTheTableATicketHighlights)
{
    FormDataEntryRepository *store = &_stores.store();
    auto vm = std::make_shared<FormDataEntryViewModel>(std::shared_ptr<FormDataEntryRepository>(store, [](auto *) {}),
                                                       _executor, std::nullopt, _context);
    vm->load();
    ASSERT_TRUE(waitUntil([&] { return !vm->state().loading && !vm->state().adminTree.isEmpty(); }));
    vm->stageReturnFromTable(FormDataEntryTableReturn{ids().orgNorthHospital, ids().tableF11_1000, std::nullopt});
    auto *screen = new FormDataEntryScreen(_context, vm);
    _window->setCentralWidget(screen);
    _window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(_window.get()));
    ASSERT_TRUE(waitUntil([&] { return tableHighlighted(*screen) && !vm->state().pendingReturnFromTable; }));
    const std::string afterReturn = menusOf(*screen);

    EXPECT_EQ(afterReturn, freshSelectionOfTheTable(*screen));
}

INSTANTIATE_TEST_SUITE_P(Stores, FormEntryPendingReturnTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "local" : "remote"; });
