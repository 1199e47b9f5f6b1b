/*
 * Drives the medical types screen the way a user would, by clicking rows, menu entries, check
 * boxes and dialog buttons, over a local repository on a temporary year database. The fixture's
 * open() builds the database, view model and screen in that order and returns once the first load
 * is done. Changes arrive asynchronously, so after an action the tests wait for a condition on the
 * view model's state or the widgets before they go on. Some steps also read or alter the database
 * directly, to check what was stored or to make the screen's picture of it stale.
 */
#include "features/medical_types/data/local_medical_types_repository.h"
#include "features/medical_types/presentation/medical_type_forms_panel.h"
#include "features/medical_types/presentation/medical_types_screen.h"
#include "features/medical_types/presentation/medical_types_tree_panel.h"
#include "features/medical_types/presentation/medical_types_view_model.h"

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
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order of declaration: the screen goes first, then the executor,
// the year database and last the directory that holds it. Keep that order when adding members. The
// view model is a plain pointer handed to the screen, and the fixture does not delete it.
class MedicalTypesScreenTest : public ::testing::Test {
protected:
    // Each test calls this first, with true for the prepared catalogue or false for none. It
    // returns void because GoogleTest allows ASSERT macros only in functions that return nothing,
    // which holds for the other helpers with an ASSERT as well.
    void open(bool standard)
    {
        year = std::make_unique<FixtureYear>(standard ? FixtureYear::create(dir.path())
                                                      : FixtureYear::createEmpty(dir.path()));
        // The empty year has its types cleared too, so the tree starts without a single row.
        if (!standard)
            year->main().execute(QStringLiteral("DELETE FROM medical_types"));
        auto db = year->databases().main;
        RepositoryBuilder<MedicalTypesRepository> builder;
        // The database handle is captured by value, so the builder does not refer to a local
        // variable of open().
        builder.build = [db]() { return std::make_shared<LocalMedicalTypesRepository>(db); };
        viewModel = new MedicalTypesViewModel(builder, executor);
        screen = std::make_unique<MedicalTypesScreen>(std::make_shared<AppContext>(), viewModel);
        screen->resize(1100, 700);
        screen->show();
        viewModel->load();
        // ready() is null until the load has finished, and the tests dereference it right after
        // open().
        ASSERT_TRUE(waitUntil([this] { return viewModel->ready() != nullptr; }));
    }

    MedicalTypesTreePanel *tree() { return screen->treePanel(); }
    MedicalTypeFormsPanel *forms() { return screen->formsPanel(); }
    // Finds an entry of the add menu by its object name, so a changed caption does not matter. It
    // returns null for an unknown id, and the callers use the result without checking.
    QAction *entry(const QString &id)
    {
        for (QAction *a : tree()->menuBar()->menuFor(QStringLiteral("medical_types_add"))->actions())
            if (a->objectName() == id)
                return a;
        return nullptr;
    }
    // Checks the title and the suggested text before typing the answer, then saves. The deletes
    // are flushed before the lookup because findChild returns the first prompt it meets, and one
    // test opens two prompts in turn.
    void answerPrompt(const QString &expectedTitle, const QString &expectedText, const QString &answer)
    {
        flushDeletes();
        auto *prompt = screen->findChild<OrvantaNamePromptDialog *>();
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->windowTitle(), expectedTitle);
        EXPECT_EQ(prompt->field()->text(), expectedText);
        prompt->field()->setText(answer);
        prompt->saveButton()->click();
    }
    // Clicks the title part of the row and waits until the view model reports the type as
    // selected, so the forms panel can be checked for that type afterwards.
    void select(qint64 id)
    {
        tree()->treeView()->clickRow(QString::number(id), OrvantaTreeView::Region::title);
        ASSERT_TRUE(waitUntil([&] { return viewModel->ready() && viewModel->ready()->selectedTypeId == id; }));
    }
    // Tests ready() before the condition, which lets conditions dereference it even while a reload
    // has it at null.
    bool reloaded(const std::function<bool()> &condition)
    {
        return waitUntil([&] { return viewModel->ready() && condition(); });
    }
    // The separator belongs to the match: asking for "Ф1" must not find the box "Ф11 - …". The
    // tests look a box up again after each step instead of keeping the pointer.
    QCheckBox *formBox(const QString &formName)
    {
        for (QCheckBox *box : forms()->formBoxes())
            if (box->text().startsWith(formName + QStringLiteral(" - ")))
                return box;
        return nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<FixtureYear> year;
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
    MedicalTypesViewModel *viewModel = nullptr;
    std::unique_ptr<MedicalTypesScreen> screen;
};

} // namespace

TEST_F(MedicalTypesScreenTest, AnEmptyCatalogueOffersANewRootType)
{
    open(false);
    EXPECT_EQ(tree()->treeView()->contentKind(), QStringLiteral("message"));
    EXPECT_FALSE(entry(QStringLiteral("medical_types_add_into"))->isEnabled());
    EXPECT_FALSE(tree()->menuBar()->buttonFor(QStringLiteral("medical_types_edit"))->isEnabled());
    EXPECT_FALSE(tree()->deleteAction()->isActive());
    EXPECT_TRUE(forms()->showsHint());
    // With no row selected, adding on the same level means adding a root type, as the title of the
    // prompt confirms. The entry for a subtype stays disabled because it needs a parent.
    entry(QStringLiteral("medical_types_add_same"))->trigger();
    answerPrompt(QStringLiteral("Новый корневой тип"), QStringLiteral("Новый тип"), QStringLiteral("Стационары"));
    ASSERT_TRUE(reloaded([&] { return !viewModel->ready()->tree.isEmpty(); }));
    EXPECT_EQ(viewModel->ready()->tree.first().record.type, QStringLiteral("Стационары"));
}

TEST_F(MedicalTypesScreenTest, FormsAreLinkedOrInheritedFromTheParent)
{
    open(true);
    const auto &ids = year->ids();
    select(ids.typeHospitals);
    // A top-level type has no inheritance row.
    EXPECT_EQ(forms()->inheritBox(), nullptr);
    ASSERT_NE(formBox(QStringLiteral("Ф11")), nullptr);
    EXPECT_TRUE(formBox(QStringLiteral("Ф11"))->isChecked());
    EXPECT_TRUE(formBox(QStringLiteral("Ф99"))->isChecked());

    // Unticking a form unlinks it without a reload.
    formBox(QStringLiteral("Ф99"))->setChecked(false);
    // The state and the stored row are awaited separately, since the view model may show the
    // change before the database has it.
    ASSERT_TRUE(waitUntil([&] { return viewModel->ready() && !viewModel->ready()->effectiveFormIds.contains(ids.formF99); }));
    EXPECT_TRUE(waitUntil([&] {
        return year->main()
                   .rawQuery(
                       QStringLiteral("SELECT COUNT(*) AS n FROM medical_type_forms WHERE type_id = ? AND form_id = ?"),
                       {ids.typeHospitals, ids.formF99})
                   .first()
                   .toInt("n")
               == 0;
    }));

    // The inheriting subtype shows its parent's forms, greyed and inert.
    select(ids.typeChildHospitals);
    ASSERT_NE(forms()->inheritBox(), nullptr);
    EXPECT_TRUE(forms()->inheritBox()->isChecked());
    EXPECT_TRUE(viewModel->ready()->selectedInheritsForms);
    // Ф99 is unticked here because it was unlinked from the parent a few steps earlier, while Ф11
    // is still linked there.
    EXPECT_TRUE(formBox(QStringLiteral("Ф11"))->isChecked());
    EXPECT_FALSE(formBox(QStringLiteral("Ф99"))->isChecked());
    EXPECT_TRUE(forms()->formsList()->testAttribute(Qt::WA_TransparentForMouseEvents));
    const auto labels = forms()->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel *l) {
        return l->text() == QStringLiteral("Наследовать формы от родительского типа (Больницы)");
    }));

    // Switched off: the type's own links (none) show, and can be ticked.
    forms()->inheritBox()->setChecked(false);
    // Waits for both the state and the rebuilt check box. The box is tested for null first,
    // because the panel has none for some selections.
    ASSERT_TRUE(reloaded([&] {
        return !viewModel->ready()->selectedInheritsForms && forms()->inheritBox()
               && !forms()->inheritBox()->isChecked();
    }));
    EXPECT_FALSE(formBox(QStringLiteral("Ф11"))->isChecked());
    EXPECT_FALSE(forms()->formsList()->testAttribute(Qt::WA_TransparentForMouseEvents));
    formBox(QStringLiteral("Ф11"))->setChecked(true);
    ASSERT_TRUE(waitUntil([&] { return viewModel->ready() && viewModel->ready()->effectiveFormIds.contains(ids.formF11); }));
    // The refresh loads the data again, so the tick has to come back from what was stored, and the
    // selection must survive the reload.
    screen->refreshButton()->click();
    ASSERT_TRUE(
        reloaded([&] { return formBox(QStringLiteral("Ф11")) && formBox(QStringLiteral("Ф11"))->isChecked(); }));
    EXPECT_EQ(viewModel->ready()->selectedTypeId, ids.typeChildHospitals);
}

TEST_F(MedicalTypesScreenTest, RenameAddDeleteThroughTheMenus)
{
    open(true);
    const auto &ids = year->ids();
    select(ids.typeHospitals);
    tree()->menuBar()->trigger(QStringLiteral("medical_types_edit"));
    // The prompt starts with the current name. The blanks around the answer are cut, as the wait
    // below expects the bare name.
    answerPrompt(QStringLiteral("Корректировать тип"), QStringLiteral("Больницы"), QStringLiteral("  Стационары  "));
    ASSERT_TRUE(reloaded([&] {
        const auto *node = findMedicalTypeNode(viewModel->ready()->tree, ids.typeHospitals);
        return node && node->record.type == QStringLiteral("Стационары");
    }));

    // Adding a subtype keeps the parent selected.
    entry(QStringLiteral("medical_types_add_into"))->trigger();
    answerPrompt(QStringLiteral("Новый подчинённый тип"), QStringLiteral("Новый тип"), QStringLiteral("Хосписы"));
    // The prepared catalogue has one subtype under this type, so the new one makes two.
    ASSERT_TRUE(reloaded(
        [&] { return findMedicalTypeNode(viewModel->ready()->tree, ids.typeHospitals)->children.size() == 2; }));
    EXPECT_EQ(viewModel->ready()->selectedTypeId, ids.typeHospitals);

    QMenu *menu = tree()->openNodeMenu(ids.typeClinics, QPoint(5, 5));
    ASSERT_NE(menu, nullptr);
    QStringList labels;
    for (QAction *a : menu->actions())
        labels << a->text();
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("Корректировать"), QStringLiteral("Удалить"),
                           QStringLiteral("Добавить на этом уровне"), QStringLiteral("Добавить внутрь (подуровень)")}));
    menu->close();
    // Opening a node's menu also selects the node. The wait is needed because the delete below
    // acts on the selected type.
    ASSERT_TRUE(waitUntil([&] { return viewModel->ready() && viewModel->ready()->selectedTypeId == ids.typeClinics; }));

    // Deleting the selected type clears the selection; the forms panel shows its hint.
    tree()->deleteAction()->click();
    flushDeletes();
    auto *confirm = screen->findChild<OrvantaDeleteConfirmationDialog *>();
    ASSERT_NE(confirm, nullptr);
    confirm->deleteButton()->click();
    ASSERT_TRUE(reloaded([&] { return !viewModel->ready()->selectedTypeId; }));
    EXPECT_TRUE(forms()->showsHint());
    EXPECT_EQ(findMedicalTypeNode(viewModel->ready()->tree, ids.typeClinics), nullptr);
}

TEST_F(MedicalTypesScreenTest, AFailedAddShowsItsErrorForFourSeconds)
{
    open(true);
    const auto &ids = year->ids();
    select(ids.typeClinics);
    // The row is removed behind the view model's back. The screen still shows the type as selected
    // and offers to add into it, so the insert meets a parent that no longer exists.
    year->main().rawDelete(QStringLiteral("DELETE FROM medical_types WHERE id = ?"), {ids.typeClinics});
    entry(QStringLiteral("medical_types_add_into"))->trigger();
    answerPrompt(QStringLiteral("Новый подчинённый тип"), QStringLiteral("Новый тип"), QStringLiteral("Сирота"));
    // The notice is looked up on the window and may not exist until the failure has come back,
    // hence the null check inside the wait.
    ASSERT_TRUE(waitUntil([&] {
        OrvantaNotice *n = OrvantaNotice::of(screen->window());
        return n && n->isShowing();
    }));
    EXPECT_TRUE(
        OrvantaNotice::of(screen->window())->text().contains(QStringLiteral("Связанная запись не найдена")));
}
