// Title editing on the table fill screen, locally and through a real
// server: the title edit dialog over the real store, F2 and the context menu
// on title cells, merging, the supervisor-only rule, and the reload that
// shows what was written.
#include "core/async/serial_executor.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "features/form_data_entry/presentation/form_table_fill_worksheet_screen.h"
#include "features/form_data_entry/presentation/form_table_title_edit_controller.h"
#include "features/form_data_entry/presentation/form_table_title_oriented_text.h"
#include "features/form_data_entry/presentation/table_title_edit_dialog.h"
#include "features/form_data_entry/presentation/table_title_edit_view_model.h"
#include "features/form_data_entry/presentation/table_title_merge_confirm_dialog.h"
#include "fill_screen_test_context.h"
#include "form_data_entry_test_stores.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"
#include "shared/presentation/dropdown/orvanta_dropdown_button.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/widgets/orvanta_compact_checkbox.h"
#include "support/fake_auth_backend.h"
#include "support/ui_wait.h"

#include "shared/presentation/dropdown/orvanta_compact_value_menu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include "support/title_maps.h"

using namespace worksheet;

namespace {

QStringList actionTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out.append(a->text());
    return out;
}

// Finds an item by the value stored in it and not by its label, which changes with the number of
// selected cells. Gives null when no item has that value.
QAction *actionWithValue(QMenu *menu, const QString &value)
{
    for (QAction *a : menu->actions())
        if (a->data().toString() == value)
            return a;
    return nullptr;
}

// Typed key by key, Cyrillic included.
void typeText(QWidget *field, const QString &text)
{
    // QTest::keyClicks goes through Latin-1 and would lose Cyrillic, so each character is sent as
    // the text of a key press without a key code. sendEvent delivers at once, so the field has
    // received the whole text on return.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &release);
    }
}

void typeInto(QLineEdit *field, const QString &text)
{
    // Clears the field first, so the text replaces what is shown. keyClicks is enough for the
    // digits and commas passed here.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// The tests run against a local store and against one behind a server. The fixture owns the
// stores, the screen, and one executor shared by the context, the session and the title writes. A
// test calls logIn() when it needs a user, then open(), and reads results back through
// storedLayout().
class TitleEditTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // The stores come first because the table, the context and the later writes need them.
        stores = std::make_unique<FormDataEntryTestStores>(GetParam());
        // 3 header rows and 2 side columns, 4 data rows by 4 data columns.
        table = stores->year().addTable(stores->year().ids().formF11, QStringLiteral("(3000)"),
                                        QStringLiteral("Проверочная"), 2, 3, 6, 7);
        // Stored places count from 1, grid cells from 0: "Всего" at stored row 2, column 3 is grid
        // cell (1, 2). Columns 5 and 6 of header row 2 and columns 3 to 6 of header row 3 hold no
        // title.
        stores->year().addTitle(table, 1, 1, 3, 2, QStringLiteral("Наименование"));
        stores->year().addTitle(table, 1, 3, 1, 6, QStringLiteral("Графы"));
        stores->year().addTitle(table, 2, 3, 2, 3, QStringLiteral("Всего"));
        stores->year().addTitle(table, 2, 4, 2, 4, QStringLiteral("из них"));
        executor = std::make_shared<SerialExecutor>();
        context = fillScreenTestContext(*stores, executor);
        session = std::make_shared<AppUserSessionService>(executor);
        context->provide<AppUserSessionService>(session);
    }
    void TearDown() override
    {
        // The screen goes first so that it can start no more work. The drain then lets queued
        // tasks end while the stores still exist, since the members are destroyed after TearDown.
        screen.reset();
        executor->drain();
    }

    void logIn(AppUserType type)
    {
        auto backend = std::make_shared<FakeAuthBackend>();
        backend->startSession = AppUserSession(7, QStringLiteral("kto"), type);
        bool done = false;
        session->initialize(backend, [&](const std::optional<QString> &) { done = true; });
        // The session is ready only once the callback has run. A failed ASSERT leaves this helper
        // but not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    FormTableFillWorksheetScreen &open()
    {
        FormTableFillScreenParams params;
        params.hospitalId = stores->year().ids().orgNorthHospital;
        params.tableId = table;
        screen = std::make_unique<FormTableFillWorksheetScreen>(context, params);
        screen->resize(1000, 600);
        // The spy is connected before show(), so the end of a load that show() sets off cannot
        // slip by. The wait below uses EXPECT because GoogleTest's ASSERT needs a function that
        // returns void.
        QSignalSpy loaded(screen.get(), &FormTableFillWorksheetScreen::loaded);
        screen->show();
        EXPECT_TRUE(loaded.wait(10000));
        return *screen;
    }

    // Needs open() first: before it there is no screen to ask.
    FormTableTitleEditController &titles() { return *screen->titleEdit(); }

    std::shared_ptr<const TableTitleEditViewModel> titleWrites(std::shared_ptr<TableTitleStore> store)
    {
        // The view model writes on the fixture's executor, so the drain in storedLayout() also
        // covers these writes.
        return std::make_shared<TableTitleEditViewModel>(table, std::move(store), executor);
    }

    // Waits for a write of the view model; its failure text, none when it stored.
    static std::optional<QString> outcomeOf(QFuture<void> write)
    {
        try {
            // Waiting rethrows the exception of a failed task here, which turns the failure into a
            // text the caller can compare with std::nullopt.
            write.waitForFinished();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return std::nullopt;
    }

    FormTableLayoutForEntry storedLayout()
    {
        // Pending tasks are run out first, then the layout is read from the store and not from the
        // screen, so it shows what was really written.
        executor->drain();
        return *stores->store().loadTableLayout(table);
    }

    std::unique_ptr<FormDataEntryTestStores> stores;
    qint64 table = 0;
    std::shared_ptr<SerialExecutor> executor;
    std::shared_ptr<AppContext> context;
    std::shared_ptr<AppUserSessionService> session;
    std::unique_ptr<FormTableFillWorksheetScreen> screen;
};

} // namespace

TEST_P(TitleEditTest, F2OnAHeaderCellEditsThatCellAndReloads)
{
    logIn(AppUserType::supervisor);
    open();
    // Grid cell (1, 3) is "из них", header row 2, column 4.
    screen->worksheetController()->selectCell(CellCoordinate(1, 3));
    screen->grid()->setFocus();
    QTest::keyClick(screen->grid(), Qt::Key_F2);
    TableTitleEditDialog *dialog = titles().titleDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(titles().titleEditBusy());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Корректировка заголовков таблицы"));
    EXPECT_EQ(dialog->textField()->toPlainText(), QStringLiteral("из них"));
    // F2 on a title must not open the value editor of the grid as well.
    EXPECT_FALSE(screen->editController()->isEditing());
    // The second report of one double tap changes nothing.
    emit screen->grid()->editCellRequested(CellCoordinate(0, 4));
    EXPECT_EQ(titles().titleDialog(), dialog);
    EXPECT_EQ(dialog->textField()->toPlainText(), QStringLiteral("из них"));

    dialog->textField()->selectAll();
    // The two spaces in a row must come back unchanged from the store.
    typeText(dialog->textField(), QStringLiteral("из них  в селе"));
    dialog->boldBox()->setFocus();
    QTest::keyClick(dialog->boldBox(), Qt::Key_Space);
    typeInto(dialog->columnWidthField(), QStringLiteral("120,5"));
    typeInto(dialog->lineCountField(), QStringLiteral("3"));
    // The spy must exist before the click, because the write and the reload end later, in the
    // event loop that wait() runs.
    QSignalSpy finished(&titles(), &FormTableTitleEditController::titleEditFinished);
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(titles().titleEditBusy());

    // Stored, and the screen shows the reloaded layout with the new sizes.
    const FormTableLayoutForEntry layout = storedLayout();
    EXPECT_EQ(title_maps::texts(layout).value(QStringLiteral("2_4")), QStringLiteral("из них  в селе"));
    EXPECT_TRUE(title_maps::styles(layout).value(QStringLiteral("2_4")).fontBold);
    EXPECT_FALSE(title_maps::styles(layout).value(QStringLiteral("2_3")).fontBold);
    EXPECT_EQ(layout.columnWidthsByIndex.value(4), 120.5);
    EXPECT_NE(layout.columnWidthsByIndex.value(3), 120.5);
    EXPECT_EQ(layout.rowHeightsByIndex.value(2), 42); // 3 lines of 14
    EXPECT_EQ(title_maps::texts(*screen->layoutForEntry()).value(QStringLiteral("2_4")), QStringLiteral("из них  в селе"));
    // The grid keys its sizes from 0, so stored column 4 is 3 here and stored row 2 is 1.
    EXPECT_EQ(screen->grid()->options().customColumnWidths.value(3), 120.5);
    EXPECT_EQ(screen->grid()->options().customRowHeights.value(1), 42);
    // After the reload the selection that F2 started from is gone.
    EXPECT_FALSE(screen->worksheetController()->selection()->selectedRange().has_value());
}

TEST_P(TitleEditTest, ADoubleTapInsideAMergedTitleEditsItThroughItsAnchor)
{
    logIn(AppUserType::supervisor);
    open();
    emit screen->grid()->editCellRequested(CellCoordinate(0, 4));
    TableTitleEditDialog *dialog = titles().titleDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->textField()->toPlainText(), QStringLiteral("Графы"));
    typeInto(dialog->columnWidthField(), QStringLiteral("99"));
    QSignalSpy finished(&titles(), &FormTableTitleEditController::titleEditFinished);
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(10000));
    const FormTableLayoutForEntry layout = storedLayout();
    // The text stays at the anchor 1_3 and the area still reaches column 6: editing through the
    // covered cell (1, 5) neither moves nor splits the title.
    EXPECT_EQ(title_maps::texts(layout).value(QStringLiteral("1_3")), QStringLiteral("Графы"));
    EXPECT_EQ(layout.titleAnchorIndices(1, 6), (std::pair<int, int>{1, 3}));
    // Only the pointed-at column takes the width, not the merged title's others.
    EXPECT_EQ(layout.columnWidthsByIndex.value(5), 99);
    for (int c : {3, 4, 6})
        EXPECT_NE(layout.columnWidthsByIndex.value(c), 99) << c;
}

TEST_P(TitleEditTest, OnlySupervisorsEditTitles)
{
    const struct {
        const char *name;
        std::optional<AppUserType> who;
        bool edits;
    } cases[] = {{"nobody logged in", std::nullopt, false},
                 {"plain user", AppUserType::user, false},
                 {"supervisor", AppUserType::supervisor, true}};
    // The order of the cases matters: the session is kept between them, so "nobody logged in" has
    // to come before the first login.
    for (const auto &c : cases) {
        if (c.who)
            logIn(*c.who);
        open();
        emit screen->grid()->editCellRequested(CellCoordinate(1, 0));
        EXPECT_EQ(titles().titleDialog() != nullptr, c.edits) << c.name;
        // The context menu opens for a supervisor even while the dialog of the previous step is
        // still up.
        emit screen->grid()->cellSecondaryTapped(CellCoordinate(1, 0), screen->mapToGlobal(QPoint(40, 80)));
        EXPECT_EQ(titles().titleMenu() != nullptr, c.edits) << c.name;
        if (auto *menu = titles().titleMenu())
            menu->close();
        if (auto *dialog = titles().titleDialog())
            dialog->reject();
        // The old dialog has to be gone before the next check, or titleDialog() would still return
        // it.
        flushDeletes();
        // A data cell opens no title editor for anybody.
        emit screen->grid()->editCellRequested(CellCoordinate(4, 3));
        EXPECT_EQ(titles().titleDialog(), nullptr) << c.name;
        screen.reset();
    }
}

TEST_P(TitleEditTest, ContextMenuItems)
{
    logIn(AppUserType::supervisor);
    open();
    // The number in the label counts the title cells of the selection and appears from two on;
    // data cells are left out, so rows 1 to 5 of column 3 give 2. Merging is offered when the
    // selection has several cells and no data cell. Selecting (1, 0) takes the whole
    // "Наименование", 3 rows by 2 columns, and gives 6.
    const struct {
        const char *name;
        CellRange selection;
        CellCoordinate clicked;
        QStringList items;
    } cases[] = {
        {"one title cell", CellRange(1, 2, 1, 2), {1, 2}, {"Корректировка заголовка"}},
        {"2 header cells and 3 data cells", CellRange(1, 3, 5, 3), {1, 3}, {"Корректировка заголовков (2)"}},
        // The grid selects a merged title whole: one target per cell.
        {"a cell of a merged title", CellRange(1, 0, 1, 0), {1, 0}, {"Корректировка заголовков (6)", "Объединить ячейки"}},
        {"header cells of one row and data below", CellRange(2, 2, 3, 4), {2, 3}, {"Корректировка заголовков (3)"}},
        {"one merged title", CellRange(0, 2, 0, 5), {0, 3}, {"Корректировка заголовков (4)", "Объединить ячейки"}},
        {"two titles of a header row", CellRange(1, 2, 1, 3), {1, 3}, {"Корректировка заголовков (2)", "Объединить ячейки"}},
    };
    for (const auto &c : cases) {
        screen->worksheetController()->selection()->selectRange(c.selection);
        titles().onWorksheetCellSecondaryTap(c.clicked, screen->mapToGlobal(QPoint(60, 60)));
        QMenu *menu = titles().titleMenu();
        ASSERT_NE(menu, nullptr) << c.name;
        EXPECT_EQ(actionTexts(menu), c.items) << c.name;
        menu->close();
        flushDeletes();
    }
    // A data cell: no menu.
    screen->worksheetController()->selectCell(CellCoordinate(5, 5));
    titles().onWorksheetCellSecondaryTap(CellCoordinate(5, 5), screen->mapToGlobal(QPoint(60, 60)));
    EXPECT_EQ(titles().titleMenu(), nullptr);
}

TEST_P(TitleEditTest, MergeKeepsTheClickedTitleOverExactlyTheSelection)
{
    logIn(AppUserType::supervisor);
    open();
    // "Всего" and "из них" side by side in header row 2; the right one is
    // clicked, so its text is what the merged title keeps.
    screen->worksheetController()->selection()->selectRange(CellRange(1, 2, 1, 4));
    titles().onWorksheetCellSecondaryTap(CellCoordinate(1, 3), screen->mapToGlobal(QPoint(60, 60)));
    QMenu *menu = titles().titleMenu();
    ASSERT_NE(menu, nullptr);
    actionWithValue(menu, QStringLiteral("merge_titles"))->trigger();
    TableTitleMergeConfirmDialog *confirm = titles().mergeConfirmDialog();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->textLabel()->text(), QStringLiteral("из них"));
    // While the question is open nothing is being written, so the controller is not busy yet.
    EXPECT_FALSE(titles().titleEditBusy());
    QSignalSpy merged(&titles(), &FormTableTitleEditController::mergeFinished);
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(merged.wait(10000));
    EXPECT_TRUE(merged.at(0).at(0).toBool());

    const FormTableLayoutForEntry layout = storedLayout();
    // The text comes from the clicked cell at 2_4 but is stored at 2_3, the first cell of the
    // selection.
    EXPECT_EQ(title_maps::texts(layout).value(QStringLiteral("2_3")), QStringLiteral("из них"));
    EXPECT_FALSE(title_maps::texts(layout).contains(QStringLiteral("2_4")));
    for (int c = 3; c <= 5; ++c)
        EXPECT_EQ(layout.titleAnchorIndices(2, c), (std::pair<int, int>{2, 3})) << c;
    EXPECT_EQ(layout.titleAnchorIndices(2, 6), (std::pair<int, int>{2, 6}));
    // The screen has to hold the merge too, which shows that it was loaded again after the write.
    EXPECT_EQ(screen->layoutForEntry()->titleAnchorIndices(2, 5), (std::pair<int, int>{2, 3}));
}

TEST_P(TitleEditTest, RefusedMergeWritesNothing)
{
    logIn(AppUserType::supervisor);
    open();
    const FormTableLayoutForEntry before = storedLayout();
    screen->worksheetController()->selection()->selectRange(CellRange(1, 2, 1, 3));
    // The argument is the clicked cell; it has to lie in the selection, or there would be nothing
    // to merge.
    titles().mergeSelectedTitleCells(CellCoordinate(1, 2));
    ASSERT_NE(titles().mergeConfirmDialog(), nullptr);
    QTest::mouseClick(titles().mergeConfirmDialog()->cancelButton(), Qt::LeftButton);
    flushDeletes();
    EXPECT_FALSE(titles().titleEditBusy());
    EXPECT_EQ(title_maps::texts(storedLayout()), title_maps::texts(before));
}

// --- The title writes without a window ------------------------------------------------

TEST_P(TitleEditTest, TitleWritesStoreTitlesSizesAndMerges)
{
    // The empty deleter makes a shared pointer that does not own the store, because the fixture
    // already does. The pointer must not be used after the fixture's stores are gone.
    const auto writes = titleWrites(std::shared_ptr<FormDataEntryRepository>(&stores->store(), [](auto *) {}));
    TableTitleStyle style;
    style.text = QStringLiteral("Итого");
    TableTitleEditWrites batch;
    // A batch uses stored places counted from 1: row 2, column 3 is "Всего". Each size is a pair
    // of index and value.
    batch.titles << TableTitleEditWrites::Title{2, 3, style};
    batch.columnWidths << std::pair{3, 120.0};
    batch.rowHeights << std::pair{2, 40.0};
    EXPECT_EQ(outcomeOf(writes->write(batch)), std::nullopt);
    FormTableLayoutForEntry after = storedLayout();
    EXPECT_EQ(title_maps::texts(after).value(QStringLiteral("2_3")), QStringLiteral("Итого"));
    EXPECT_EQ(after.columnWidthsByIndex.value(3), 120.0);
    EXPECT_EQ(after.rowHeightsByIndex.value(2), 40.0);

    // Grid cells (1, 2) and (1, 3) are the titles at (2, 3) and (2, 4).
    style.text = QStringLiteral("Вместе");
    // merge() takes grid cells counted from 0, unlike the batch above, so mixing the two would hit
    // a neighbouring title.
    EXPECT_EQ(outcomeOf(writes->merge(1, 2, 1, 3, style)), std::nullopt);
    after = storedLayout();
    EXPECT_EQ(after.titleAnchorIndices(2, 4), (std::pair<int, int>{2, 3}));
    EXPECT_EQ(title_maps::texts(after).value(QStringLiteral("2_3")), QStringLiteral("Вместе"));
}

// --- The dialog on its own -----------------------------------------------------------

TEST_P(TitleEditTest, DialogWithMixedTargets)
{
    const FormTableLayoutForEntry layout = storedLayout();
    // "Всего", "из них" and a cell of "Графы": three texts.
    TableTitleEditDialog dialog(layout, {{2, 3}, {2, 4}, {1, 5}},
                                titleWrites(std::shared_ptr<FormDataEntryRepository>(&stores->store(), [](auto *) {})));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Корректировка заголовков таблицы (3)"));
    EXPECT_EQ(dialog.textField()->toPlainText(), QString());
    // The placeholder marks a mixed text. Once something is typed it is cleared, because the field
    // then holds one text for all targets.
    EXPECT_EQ(dialog.textField()->placeholderText(), QStringLiteral("Разные значения"));
    EXPECT_EQ(dialog.preview()->text(), QStringLiteral("(разные значения)"));
    // None of the three titles is bold, so this value is shared and shown as such while the texts
    // are mixed.
    EXPECT_EQ(dialog.boldBox()->value(), false);
    // Typing turns the text on, the preview follows at once.
    typeText(dialog.textField(), QStringLiteral("Новый"));
    EXPECT_EQ(dialog.preview()->text(), QStringLiteral("Новый"));
    EXPECT_TRUE(dialog.textField()->placeholderText().isEmpty());
    // Clearing the field does not return to the mixed state: the empty text is now the chosen one
    // and is written to the three titles below.
    dialog.textField()->clear();
    EXPECT_EQ(dialog.preview()->text(), QStringLiteral(" "));
    // The vertical icon and box follow the same flag.
    QTest::mouseClick(dialog.verticalBox(), Qt::LeftButton);
    EXPECT_EQ(dialog.form().vertical(), true);
    EXPECT_EQ(dialog.preview()->titleStyle().orientation, 1);
    QTest::mouseClick(dialog.horizontalIcon(QStringLiteral("R")), Qt::LeftButton);
    EXPECT_EQ(dialog.preview()->alignment(), Qt::AlignRight);

    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    ASSERT_TRUE(accepted.wait(10000));
    const FormTableLayoutForEntry after = storedLayout();
    // The third target was (1, 5), a covered cell of "Графы", so its title is looked up at the
    // anchor 1_3.
    for (const QString &key : {QStringLiteral("2_3"), QStringLiteral("2_4"), QStringLiteral("1_3")}) {
        EXPECT_EQ(title_maps::texts(after).value(key), QString()) << key.toStdString();
        EXPECT_EQ(title_maps::styles(after).value(key).orientation, 1) << key.toStdString();
        EXPECT_EQ(title_maps::horizontalAligns(after).value(key), QStringLiteral("R")) << key.toStdString();
    }
    // Merges as stored.
    EXPECT_EQ(after.titleAnchorIndices(1, 6), (std::pair<int, int>{1, 3}));
}

TEST_P(TitleEditTest, DialogValidationAndEscapeWriteNothing)
{
    const FormTableLayoutForEntry before = storedLayout();
    auto store = std::shared_ptr<FormDataEntryRepository>(&stores->store(), [](auto *) {});
    {
        TableTitleEditDialog dialog(before, {{2, 3}}, titleWrites(store));
        dialog.show();
        typeInto(dialog.columnWidthField(), QStringLiteral("10"));
        QSignalSpy failed(&dialog, &TableTitleEditDialog::validationFailed);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        // The check runs inside the click, so the signal is already there and no wait is needed.
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("Ширина столбца: число 15…800"));
        EXPECT_EQ(OrvantaNotice::of(&dialog)->text(), QStringLiteral("Ширина столбца: число 15…800"));
        EXPECT_TRUE(dialog.isVisible());
    }
    {
        TableTitleEditDialog dialog(before, {{2, 3}}, titleWrites(store));
        dialog.show();
        typeText(dialog.textField(), QStringLiteral("лишнее"));
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(rejected.size(), 1);
    }
    // The comparison covers the layout as a whole and not just its texts, after both dialogs.
    EXPECT_EQ(storedLayout(), before);
}

TEST_P(TitleEditTest, DialogFontList)
{
    // The font is set in the database before the layout is loaded, as the dialog takes its shown
    // font from that layout.
    stores->year().main().execute("UPDATE table_titles SET font_name = 'PT Serif' WHERE table_id = ? AND row_index = 2 "
                                  "AND col_index = 4",
                                  {table});
    const FormTableLayoutForEntry layout = storedLayout();
    TableTitleEditDialog dialog(layout, {{2, 4}},
                                titleWrites(std::shared_ptr<FormDataEntryRepository>(&stores->store(), [](auto *) {})));
    dialog.show();
    EXPECT_EQ(dialog.fontField()->shownText(), QStringLiteral("PT Serif"));
    // A QPointer turns null when the menu is deleted, which a plain pointer would not show.
    QPointer<OrvantaCompactValueMenu> menu = dialog.fontField()->openMenu();
    ASSERT_TRUE(menu);
    // Entry 0 is the theme's font, kept in the form as an empty name.
    menu->choose(0);
    // The choice may reach the form later than the call above, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return dialog.form().fontName().isEmpty(); }));
    EXPECT_EQ(dialog.fontField()->shownText(), QStringLiteral("По умолчанию (тема)"));
    // An empty name is still a value to write and not a mixed one.
    EXPECT_TRUE(dialog.form().fontApplies());
}

TEST_P(TitleEditTest, AFailedWriteKeepsTheDialogOpen)
{
    // The refusal comes from the server, so the local run ends here: GTEST_SKIP returns from the
    // test.
    if (GetParam() != StoreKind::remote)
        GTEST_SKIP() << "the server refuses the write of a caller without the right";
    stores->server()->addUser(QStringLiteral("plain"), QStringLiteral("pw"));
    OrvantaApiClient client(QStringLiteral("http://127.0.0.1:%1").arg(stores->server()->port()), QString());
    // The login comes before the store is built on this client, so the writes are made as this
    // user.
    client.loginValue(QStringLiteral("plain"), QStringLiteral("pw"));
    auto plainStore = std::make_shared<RemoteFormDataEntryRepository>(client);
    const FormTableLayoutForEntry before = storedLayout();
    TableTitleEditDialog dialog(before, {{2, 3}}, titleWrites(plainStore));
    dialog.show();
    typeText(dialog.textField(), QStringLiteral("!"));
    QSignalSpy failed(&dialog, &TableTitleEditDialog::writeFailed);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_TRUE(failed.at(0).at(0).toString().startsWith(QStringLiteral("Не удалось сохранить: ")));
    // 403 is the HTTP status for a refused right, so the failure comes from the server and not
    // from the dialog's own checks.
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(QStringLiteral("403"))) << failed.at(0).at(0).toString().toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isWriting());
    EXPECT_EQ(storedLayout(), before);
}

TEST_P(TitleEditTest, AFailedMergeIsShownAndReloadsNothing)
{
    if (GetParam() != StoreKind::remote)
        GTEST_SKIP() << "the server refuses the merge of a caller without the right";
    // The desktop session says supervisor; the server knows a plain user who
    // may fill the organisation's tables but not change their titles.
    const AppUserRecord user = stores->server()->addUser(QStringLiteral("plain"), QStringLiteral("pw"));
    // This is the organisation that open() asks for, so the screen can load its table as this
    // user.
    stores->year().assignUserToAdministration(user.id, stores->year().ids().orgNorthHospital);
    OrvantaApiClient client(QStringLiteral("http://127.0.0.1:%1").arg(stores->server()->port()), QString());
    client.loginValue(QStringLiteral("plain"), QStringLiteral("pw"));
    auto plainStore = std::make_shared<RemoteFormDataEntryRepository>(client);
    auto builder = std::make_shared<RepositoryBuilder<FormDataEntryRepository>>();
    builder->build = [plainStore] { return plainStore; };
    // The screen gets its repository through the context, so the builder has to be swapped before
    // open().
    context->provide<RepositoryBuilder<FormDataEntryRepository>>(builder);
    logIn(AppUserType::supervisor);
    open();
    // storedLayout() goes through the fixture's store, so both readings are independent of the
    // plain user's store.
    const FormTableLayoutForEntry before = storedLayout();
    // Created after open(), so the first load is not counted and the 0 below means that no reload
    // followed the failure.
    QSignalSpy loaded(screen.get(), &FormTableFillWorksheetScreen::loaded);
    screen->worksheetController()->selection()->selectRange(CellRange(1, 2, 1, 3));
    titles().mergeSelectedTitleCells(CellCoordinate(1, 2));
    ASSERT_NE(titles().mergeConfirmDialog(), nullptr);
    QSignalSpy merged(&titles(), &FormTableTitleEditController::mergeFinished);
    QTest::mouseClick(titles().mergeConfirmDialog()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(merged.wait(10000));
    EXPECT_FALSE(merged.at(0).at(0).toBool());
    EXPECT_FALSE(titles().titleEditBusy());
    ASSERT_NE(OrvantaNotice::of(screen->window()), nullptr);
    EXPECT_TRUE(OrvantaNotice::of(screen->window())->text().startsWith(QStringLiteral("Не удалось объединить ячейки: ")));
    EXPECT_EQ(loaded.size(), 0);
    EXPECT_EQ(storedLayout(), before);
}

// The last argument gives the runs readable names, local and remote, in place of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Stores, TitleEditTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "local" : "remote"; });

// --- Drawing a title ---------------------------------------------------------------------

TEST(FormTableTitleOrientedTextTest, FontAlignmentAndIndent)
{
    // The base font is underlined to show that a title does not take over the underline.
    QFont base(QStringLiteral("DejaVu Sans"));
    base.setUnderline(true);
    FormTableTitleCellStyle style;
    style.fontName = QStringLiteral("Times New Roman");
    style.fontSize = 12;
    style.fontBold = true;
    style.fontItalic = true;
    const QFont font = formTableTitleMergedTextStyle(style, base);
    EXPECT_EQ(font.family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(font.pointSizeF(), 12);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.italic());
    EXPECT_FALSE(font.underline());
    // Without a font name the family of the base font is used.
    style.fontName.clear();
    EXPECT_EQ(formTableTitleMergedTextStyle(style, base).family(), QStringLiteral("DejaVu Sans"));

    // Lower case is accepted, and J is drawn left aligned.
    EXPECT_EQ(titleTextAlignFromDb(QStringLiteral("c")), Qt::AlignHCenter);
    EXPECT_EQ(titleTextAlignFromDb(QStringLiteral("R")), Qt::AlignRight);
    EXPECT_EQ(titleTextAlignFromDb(QStringLiteral("J")), Qt::AlignLeft);

    style.indent = 3;
    // Each indent step takes 4 from the left and from the width: 3 steps move the left edge to 12
    // and leave 88 of 100.
    EXPECT_EQ(FormTableTitleOrientedText::textArea(QRectF(0, 0, 100, 20), style), QRectF(12, 0, 88, 20));
}

TEST(TableTitleMergeConfirmDialogTest, ShownText)
{
    const QFont font;
    // A text of nothing but spaces and line breaks counts as empty, so a note is shown in its
    // place.
    EXPECT_EQ(TableTitleMergeConfirmDialog::shownText(QStringLiteral(" \n  "), font, 400), QStringLiteral("(пустой текст)"));
    EXPECT_EQ(TableTitleMergeConfirmDialog::shownText(QStringLiteral("Итого"), font, 400), QStringLiteral("Итого"));
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten.append(QStringLiteral("строка %1").arg(i));
    const QString shown = TableTitleMergeConfirmDialog::shownText(ten.join(u'\n'), font, 400);
    // Seven breaks mean that eight of the ten lines are shown, and the ellipsis at the end marks
    // the cut.
    EXPECT_EQ(shown.count(u'\n'), 7);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…")));
}
