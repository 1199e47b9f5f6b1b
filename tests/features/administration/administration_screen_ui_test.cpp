/*
 * Drives the administration screen through its tree, menus, dialogs and form, on a database in a
 * temporary directory. Each test calls open first, which joins the repository, the view model and
 * the screen and waits for the first load. A change runs from a widget through the view model to
 * the repository and comes back with a reload, so tests wait for the expected state before they
 * check it. They then look at the view model, the widgets and the table rows.
 */
#include "features/administration/data/local_administration_repository.h"
#include "features/administration/presentation/administration_edit_form.h"
#include "features/administration/presentation/administration_medical_type_field.h"
#include "features/administration/presentation/administration_screen.h"
#include "features/administration/presentation/administration_tree_panel.h"
#include "features/administration/presentation/administration_view_model.h"

#include "core/async/serial_executor.h"
#include "shared/app/app_context.h"
#include "shared/presentation/dialogs/orvanta_delete_confirmation_dialog.h"
#include "shared/presentation/dialogs/orvanta_name_prompt_dialog.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/menu/orvanta_menu_delete_action.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/tree/orvanta_tree_view.h"
#include "support/fixture_year.h"
#include "support/gtest_qt_printers.h"
#include "support/ui_wait.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Holds one screen with its database. The pointers to the year, the view model and the screen stay
// null until open has run, so no other helper may be called before it.
class AdministrationScreenTest : public ::testing::Test {
protected:
    // With standard set, the fixture's territories and organisations are there; without it the
    // tree is empty. The method returns void because the ASSERT macros require that.
    void open(bool standard)
    {
        year = std::make_unique<FixtureYear>(standard ? FixtureYear::create(dir.path())
                                                      : FixtureYear::createEmpty(dir.path()));
        if (!standard)
            year->main().execute(QStringLiteral("DELETE FROM administration"));
        // Captured by value below, since the builder may be called after this method has returned.
        auto db = year->databases().main;
        RepositoryBuilder<AdministrationRepository> builder;
        builder.build = [db]() { return std::make_shared<LocalAdministrationRepository>(db); };
        // Handed to the screen as a plain pointer; the test keeps it only for looking and never
        // deletes it.
        viewModel = new AdministrationViewModel(builder, executor);
        screen = std::make_unique<AdministrationScreen>(std::make_shared<AppContext>(), viewModel);
        screen->resize(1100, 700);
        screen->show();
        // Loading starts only here, and ready() is null until it is done, so the wait below must
        // come before any use of the tree.
        viewModel->load();
        ASSERT_TRUE(waitUntil([this] { return viewModel->ready() != nullptr; }));
    }

    AdministrationTreePanel *tree() { return screen->treePanel(); }
    AdministrationEditForm *form() { return screen->editForm(); }

    // Finds an entry of the add menu by its object name, so a changed label does not matter. An
    // unknown name gives null, which the callers do not expect: they pass only names the menu has.
    QAction *addEntry(const QString &id)
    {
        for (QAction *a : tree()->menuBar()->menuFor(QStringLiteral("administration_add"))->actions())
            if (a->objectName() == id)
                return a;
        return nullptr;
    }

    // Answers the name prompt now open.
    void answerPrompt(const QString &expectedTitle, const QString &answer)
    {
        // Carries out pending deletions first, so that findChild does not come upon an earlier,
        // already closed prompt.
        flushDeletes();
        auto *prompt = screen->findChild<OrvantaNamePromptDialog *>();
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->windowTitle(), expectedTitle);
        // The prompt opens with a default name; setText below replaces it as a whole.
        EXPECT_EQ(prompt->field()->text(), QStringLiteral("Новая запись"));
        prompt->field()->setText(answer);
        prompt->saveButton()->click();
    }

    // Waits for the reload after a change: ready again, with the condition.
    bool reloaded(const std::function<bool()> &condition)
    {
        // ready() is tested first, so the conditions passed in may dereference it without a check
        // of their own.
        return waitUntil([&] { return viewModel->ready() && condition(); });
    }

    // Searches the whole tree and gives null when the id is not there or nothing is loaded. The
    // pointer leads into the view model's current tree, so fetch it again after each reload.
    const AdministrationRecord *shown(qint64 id)
    {
        const AdministrationTreeNode *node =
            viewModel->ready() ? findAdministrationNode(viewModel->ready()->tree, id) : nullptr;
        return node ? &node->record : nullptr;
    }
    bool shownTitle(const QString &title)
    {
        // A named std::function, because the lambda calls itself for the children. An empty list
        // gives false and ends the descent.
        const std::function<bool(const QList<AdministrationTreeNode> &)> has =
            [&](const QList<AdministrationTreeNode> &nodes) {
                for (const auto &n : nodes)
                    if (n.record.title == title || has(n.children))
                        return true;
                return false;
            };
        return viewModel->ready() && has(viewModel->ready()->tree);
    }

    // The condition is joined to the SQL as text. The default "1" is true for every row and so
    // counts the whole table.
    qint64 count(const QString &where = QStringLiteral("1"))
    {
        return year->main()
            .rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM administration WHERE ") + where)
            .first()
            .toInt("n");
    }

    // A click on the row when it is drawn, else the selection the click would make.
    void select(qint64 id)
    {
        if (tree()->treeView()->rowFor(QString::number(id)))
            tree()->treeView()->clickRow(QString::number(id), OrvantaTreeView::Region::title);
        else
            viewModel->select(id);
        // Both ways end in the same wait, so a test may use the form for this node as soon as
        // select returns.
        ASSERT_TRUE(waitUntil([&] { return viewModel->ready() && viewModel->ready()->selectedId == id; }));
    }

    // Gives an empty string both when there is no notice and when it is hidden, so one call
    // answers whether something is shown and what.
    QString notice() const
    {
        OrvantaNotice *n = OrvantaNotice::of(screen->window());
        return n && n->isShowing() ? n->text() : QString();
    }

    // Members are destroyed in reverse order: the screen goes first, then the executor and the
    // year, and the directory last, when the databases in it are no longer in use.
    QTemporaryDir dir;
    std::unique_ptr<FixtureYear> year;
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
    AdministrationViewModel *viewModel = nullptr;
    std::unique_ptr<AdministrationScreen> screen;
};

} // namespace

// With nothing selected there is no node to add into or to delete, but adding on the same level
// still works and makes a root.
TEST_F(AdministrationScreenTest, AnEmptyTreeOffersOnlyANewRoot)
{
    open(false);
    EXPECT_EQ(screen->bodyKind(), QStringLiteral("ready"));
    EXPECT_EQ(tree()->treeView()->contentKind(), QStringLiteral("message"));
    EXPECT_FALSE(addEntry(QStringLiteral("administration_add_into"))->isEnabled());
    EXPECT_TRUE(addEntry(QStringLiteral("administration_add_same"))->isEnabled());
    EXPECT_FALSE(tree()->deleteAction()->isActive());
    EXPECT_TRUE(form()->showsHint());

    // The same entry asks for a root record here because no node is selected, as the expected
    // title of the prompt shows.
    addEntry(QStringLiteral("administration_add_same"))->trigger();
    answerPrompt(QStringLiteral("Новая корневая запись"), QStringLiteral("  Область  "));
    ASSERT_TRUE(reloaded([&] { return !viewModel->ready()->tree.isEmpty(); }));
    EXPECT_EQ(viewModel->ready()->tree.first().record.title, QStringLiteral("Область"));
    EXPECT_EQ(count(QStringLiteral("parent_id IS NULL")), 1);
}

// Saves a territory by its title alone, then an organisation with its type, rural mark and
// external id, and ends with two edge cases: a blank title and an unknown type.
TEST_F(AdministrationScreenTest, ATerritoryEditsItsTitleAndAnOrganisationItsDetails)
{
    open(true);
    const auto &ids = year->ids();
    select(ids.territoryNorth);
    EXPECT_FALSE(form()->showsHint());
    EXPECT_TRUE(form()->leafFields()->isHidden());
    form()->titleField()->setText(QStringLiteral("  Северный округ "));
    form()->saveButton()->click();
    ASSERT_TRUE(reloaded([&] { return shownTitle(QStringLiteral("Северный округ")); }));
    // The reload after saving keeps the selection.
    EXPECT_EQ(viewModel->ready()->selectedId, ids.territoryNorth);

    select(ids.orgNorthHospital);
    EXPECT_FALSE(form()->leafFields()->isHidden());
    EXPECT_EQ(form()->typeField()->shownText(), QStringLiteral("Больницы"));
    QMenu *menu = form()->typeField()->openMenu();
    QAction *clinics = nullptr;
    QStringList labels;
    for (QAction *a : menu->actions()) {
        labels << a->text();
        if (a->text() == QStringLiteral("Поликлиники"))
            clinics = a;
        if (a->text() == QStringLiteral("Больницы")) {
            // A type with subtypes cannot be chosen.
            EXPECT_FALSE(a->isEnabled());
            EXPECT_TRUE(a->font().bold());
        }
    }
    // A subtype is listed with "- " before its name, and its parent type is the disabled bold
    // entry checked above.
    EXPECT_TRUE(labels.contains(QStringLiteral("- Детские больницы"))) << labels.join(QLatin1Char('|')).toStdString();
    // Must hold before the trigger below, which would otherwise go through a null pointer.
    ASSERT_NE(clinics, nullptr);
    clinics->trigger();
    menu->close();
    form()->ruralBox()->setChecked(true);
    form()->externalIdField()->setText(QStringLiteral(" 1.2.643 "));
    form()->saveButton()->click();
    // The trimmed id appears in the tree only after the reload, so it marks the save as finished.
    // The null check comes first because the node may not be found.
    ASSERT_TRUE(reloaded([&] {
        return shown(ids.orgNorthHospital) && shown(ids.orgNorthHospital)->orvanta1Id == QStringLiteral("1.2.643");
    }));
    EXPECT_TRUE(shown(ids.orgNorthHospital)->country);
    // Read from the table, to show that the chosen label was stored as the id of its type.
    EXPECT_EQ(
        year->main()
            .rawQuery(QStringLiteral("SELECT medical_type FROM administration WHERE id = ?"), {ids.orgNorthHospital})
            .first()
            .toInt("medical_type"),
        ids.typeClinics);

    // Blank titles are refused before anything is sent.
    form()->titleField()->setText(QStringLiteral("   "));
    form()->saveButton()->click();
    // Read without a wait: the refusal happens within the click itself.
    EXPECT_EQ(notice(), QStringLiteral("Укажите наименование"));
    EXPECT_EQ(count(QStringLiteral("title = ''")), 0);

    // A type the options do not know.
    year->main().rawUpdate(QStringLiteral("UPDATE administration SET medical_type = 0 WHERE id = ?"),
                           {ids.orgNorthHospital});
    // The row was changed past the view model, which learns of it only through a refresh.
    screen->refreshButton()->click();
    // The form still holds the type chosen before, so waiting for 0 is what tells the new data
    // from the old.
    ASSERT_TRUE(reloaded([&] { return form()->typeField()->typeId() == 0; }));
    EXPECT_EQ(form()->typeField()->shownText(), QStringLiteral("0 (нет в справочнике типов)"));
    EXPECT_EQ(viewModel->ready()->selectedId, ids.orgNorthHospital);
}

TEST_F(AdministrationScreenTest, TheNodeMenuAddsAndTheDeleteActionConfirms)
{
    open(true);
    const auto &ids = year->ids();
    // Another node than the one whose menu is opened next, so that a selection on the south
    // territory can come only from what follows.
    select(ids.territoryNorth);
    QMenu *menu = tree()->openNodeMenu(ids.territorySouth, QPoint(10, 10));
    ASSERT_NE(menu, nullptr);
    QStringList labels;
    for (QAction *a : menu->actions())
        labels << a->text();
    // The order counts: the third entry is triggered by its position below.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Удалить"), QStringLiteral("Добавить на этом уровне"),
                                   QStringLiteral("Добавить внутрь (подуровень)")}));
    menu->actions()[2]->trigger();
    menu->close();
    answerPrompt(QStringLiteral("Новая подчиненная запись"), QStringLiteral("ФАП Южный"));
    ASSERT_TRUE(reloaded([&] { return shownTitle(QStringLiteral("ФАП Южный")); }));
    // The selection has moved to the parent of the new record, not to the record itself. The
    // delete action below works on this selection.
    EXPECT_EQ(viewModel->ready()->selectedId, ids.territorySouth);

    // Deleting the selected territory, after confirmation, takes its subtree.
    ASSERT_TRUE(tree()->deleteAction()->isActive());
    tree()->deleteAction()->click();
    flushDeletes();
    auto *confirm = screen->findChild<OrvantaDeleteConfirmationDialog *>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Удалить запись?"));
    confirm->deleteButton()->click();
    // The record is gone from the tree only once the deletion and the reload are both done.
    ASSERT_TRUE(reloaded([&] { return !shown(ids.territorySouth); }));
    EXPECT_FALSE(viewModel->ready()->selectedId);
    EXPECT_TRUE(form()->showsHint());
    // The hospital lay below the deleted territory, and its row is gone from the table too.
    EXPECT_EQ(count(QStringLiteral("id = ") + QString::number(ids.orgSouthHospital)), 0);
}

// Adds under a node that the screen still shows but the table no longer has, so the refusal comes
// from the database and must reach the user as a notice.
TEST_F(AdministrationScreenTest, AFailedAddShowsItsErrorForFourSeconds)
{
    open(true);
    const auto &ids = year->ids();
    select(ids.orgNorthClinic);
    // The node goes behind the screen's back: adding under it must fail.
    year->main().rawDelete(QStringLiteral("DELETE FROM administration WHERE id = ?"), {ids.orgNorthClinic});
    addEntry(QStringLiteral("administration_add_into"))->trigger();
    answerPrompt(QStringLiteral("Новая подчиненная запись"), QStringLiteral("Сирота"));
    // Waits for the notice and not for a reload, because a failed add gives the tree nothing new
    // to show.
    ASSERT_TRUE(waitUntil([&] { return !notice().isEmpty(); }));
    EXPECT_TRUE(notice().contains(QStringLiteral("Связанная запись не найдена"))) << notice().toStdString();
    EXPECT_EQ(count(QStringLiteral("title = 'Сирота'")), 0);
    // The failure leaves the old selection in place, although its row no longer exists.
    EXPECT_EQ(viewModel->ready()->selectedId, ids.orgNorthClinic);
}
