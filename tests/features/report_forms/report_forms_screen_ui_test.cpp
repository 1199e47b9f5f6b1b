/*
 * Drives the report forms screen from its menus and lists down to the stored data. The fixture
 * builds the screen, its view model and a local repository over a temporary year, and answers the
 * dialogs from values that the test sets beforehand. Repository work runs on an executor, so a
 * test starts an action, waits for the view model's stateChanged or the screen's actionFinished,
 * and then compares the panels, the recorded dialog texts and the stored forms. One test builds
 * the two edit dialogs by themselves, without a screen.
 */
#include "core/async/serial_executor.h"
#include "core/utils/legacy_text.h"
#include "features/report_forms/data/local_report_forms_repository.h"
#include "features/report_forms/domain/frs_file_service.h"
#include "features/report_forms/presentation/form_edit_dialog.h"
#include "features/report_forms/presentation/form_table_edit_dialog.h"
#include "features/report_forms/presentation/form_tables_panel.h"
#include "features/report_forms/presentation/forms_list_panel.h"
#include "features/report_forms/presentation/report_forms_screen.h"
#include "report_forms_test_data.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "support/fixture_year.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Collects the row texts in display order, so one comparison checks content, order and count
// together.
QStringList rows(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

QStringList actions(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out.append(a->text());
    return out;
}

// The screen over the standard fixture year, with every dialog answered by
// the test.
class ReportFormsScreenTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so _dir already exists when its
    // path is used here to create the year.
    ReportFormsScreenTest() : _year(FixtureYear::create(_dir.filePath(QStringLiteral("2025"))))
    {
        auto context = std::make_shared<AppContext>();
        OrvantaSessionData session;
        session.applicationRoot = _dir.path();
        session.config = AppRuntimeConfig::defaults();
        session.config.year = _year.year();
        // The fixture year lies in <storage>/<year>.
        const QDir storage(_dir.path());
        session.config.databases = {DatabaseStorageEntry{QStringLiteral("Тест"), storage.path()}};
        _yearDir = storage.filePath(QString::number(_year.year()));
        context->provide<OrvantaSessionScope>(std::make_shared<OrvantaSessionScope>(session));
        _context = context;
        _repo = std::make_shared<LocalReportFormsRepository>(_year.databases().main, _dir.path());
        _vm = std::make_shared<ReportFormsViewModel>(_repo, _executor);
        ReportFormsScreenDialogs d;
        // The lambdas capture the fixture and not the values, so a path or result set later in a
        // test body is the one returned.
        d.openFile = [this](QWidget *, const QString &title, const QString &) { _titles.append(title); return _openPath; };
        d.saveFile = [this](QWidget *, const QString &title, const QString &, const QString &proposed) {
            _titles.append(title);
            _proposed = proposed;
            return _savePath;
        };
        d.confirm = [this](QWidget *, const QString &title, const QString &text, const QString &, const QString &) {
            _titles.append(title);
            _texts.append(text);
            // Answers are used up from the front, one per question. An empty queue answers no, so
            // a question the test did not expect changes nothing by being accepted.
            return _answers.isEmpty() ? false : _answers.takeFirst();
        };
        d.editForm = [this](QWidget *, const std::optional<FormRecord> &form, std::function<void(FormEditDialog *)>) {
            // A form is present only when an existing one is edited. Adding passes an empty
            // optional and leaves _editedForms as it was.
            if (form)
                _editedForms.append(form->formName);
            return _formResult;
        };
        d.editTable = [this](QWidget *, const std::optional<FormTableRecord> &table) {
            if (table)
                _editedTables.append(table->tableName);
            return _tableResult;
        };
        _screen = std::make_unique<ReportFormsScreen>(_context, _vm, d);
        _screen->resize(1000, 600);
        _screen->show();
        // The spy must exist before load(), or the signals of the first load would go unseen.
        _spy = std::make_unique<QSignalSpy>(_vm.get(), &ReportFormsViewModel::stateChanged);
        load();
    }

    // Returns at once if the model is already ready, so it does not prove that a reload has
    // happened. A test that expects changed data has to wait for that data as well. An error state
    // also ends the loop, as no Ready would follow it by itself.
    void settle()
    {
        while (!_vm->ready() && !std::holds_alternative<ReportFormsError>(_vm->state()))
            ASSERT_TRUE(_spy->wait(10000));
    }
    void load()
    {
        _vm->load();
        settle();
    }
    // wait() counts only signals emitted after it starts, so this relies on a stateChanged that
    // arrives once selectForm() has returned.
    void select(qint64 formId)
    {
        _vm->selectForm(formId);
        ASSERT_TRUE(_spy->wait(10000));
    }
    // Waits for the notice of an import, export or formulas action.
    QString finished()
    {
        // The spy is attached after the action has been started, so the action has to report
        // through the event loop and not before returning to the test.
        QSignalSpy done(_screen.get(), &ReportFormsScreen::actionFinished);
        EXPECT_TRUE(done.wait(10000));
        settle();
        // The first argument of the signal is the notice text. After a timeout the expectation
        // above has already failed and an empty string is returned.
        return done.isEmpty() ? QString() : done.first().first().toString();
    }

    // The order of these members matters. _year is created inside _dir, and destruction runs
    // backwards, so the screen and the view model go before the executor they work with, and the
    // directory goes last.
    QTemporaryDir _dir;
    FixtureYear _year;
    QString _yearDir;
    SerialExecutor _executor;
    std::shared_ptr<const AppContext> _context;
    std::shared_ptr<LocalReportFormsRepository> _repo;
    std::shared_ptr<ReportFormsViewModel> _vm;
    std::unique_ptr<ReportFormsScreen> _screen;
    std::unique_ptr<QSignalSpy> _spy;
    std::optional<QString> _openPath, _savePath;
    QString _proposed;
    // Replies for the confirm dialog, first question first.
    QList<bool> _answers;
    QStringList _titles, _texts;
    QStringList _editedForms, _editedTables;
    std::optional<FormEditResult> _formResult;
    std::optional<FormTableEditResult> _tableResult;
};

} // namespace

TEST_F(ReportFormsScreenTest, PanelsFollowTheSelection)
{
    EXPECT_EQ(rows(_screen->formsPanel()->list()),
              (QStringList{"Ф11 - Сведения о коечном фонде", "Ф99 - Расчётная форма (рассчитываемая)"}));
    // Nothing is selected after the first load: the tables panel shows its hint, editing is
    // disabled and the formulas button does not exist at all.
    EXPECT_TRUE(_screen->tablesPanel()->hint()->isVisible());
    EXPECT_FALSE(_screen->formsPanel()->menuBar()->buttonFor(QStringLiteral("forms_edit"))->isEnabled());
    EXPECT_FALSE(_screen->formsPanel()->menuBar()->buttonFor(QStringLiteral("forms_formulas")));

    // The formulas button follows the kind of the selected form: present for the calculated Ф99,
    // gone again for Ф11.
    select(_year.ids().formF99);
    EXPECT_TRUE(_screen->formsPanel()->menuBar()->buttonFor(QStringLiteral("forms_formulas")));
    EXPECT_EQ(_screen->tablesPanel()->heading()->text(), QStringLiteral("Таблицы формы Ф99"));
    select(_year.ids().formF11);
    EXPECT_FALSE(_screen->formsPanel()->menuBar()->buttonFor(QStringLiteral("forms_formulas")));
    EXPECT_EQ(rows(_screen->tablesPanel()->list()), (QStringList{"(1000) - Коечный фонд", "(2000) - Кадры"}));
    // The context menu of the calculated form offers its formulas whatever is selected.
    QMenu *menu = _screen->formsPanel()->contextMenuFor(1, _screen.get());
    EXPECT_EQ(actions(menu), (QStringList{"Корректировать", "Удалить", "Добавить", "Экспорт", "Импорт", "Экспорт формул",
                                          "Импорт формул"}));
    // The menu is not executed here, so the test deletes it itself.
    delete menu;

    // Selecting a table, then deleting it, leaves no table selected.
    _screen->tablesPanel()->list()->item(1)->setSelected(true);
    // QListWidget emits itemClicked for mouse clicks and not for setSelected(), so the signal is
    // sent by hand to complete the click.
    emit _screen->tablesPanel()->list()->itemClicked(_screen->tablesPanel()->list()->item(1));
    EXPECT_EQ(_screen->selectedTableId(), _year.ids().tableF11_2000);
    EXPECT_TRUE(_screen->tablesPanel()->menuBar()->buttonFor(QStringLiteral("tables_delete"))->isEnabled());
    _answers = {true};
    _screen->tablesPanel()->menuBar()->trigger(QStringLiteral("tables_delete"));
    // The text can be checked straight after trigger(), since the question is asked before that
    // call returns.
    EXPECT_EQ(_texts.last(), QStringLiteral("Таблица «(2000)» будет удалена."));
    settle();
    // settle() may accept the Ready state from before the deletion. Waiting for the table count to
    // fall from two to one makes sure that the reloaded list has arrived.
    while (!_vm->ready() || _vm->ready()->tables.size() != 1)
        ASSERT_TRUE(_spy->wait(10000));
    EXPECT_FALSE(_screen->selectedTableId());
}

TEST_F(ReportFormsScreenTest, AddEditDeleteAndReorder)
{
    // The scripted edit dialog returns this result at once, as if the user had filled in the
    // fields and saved.
    _formResult = FormEditResult{false, QStringLiteral("Ф12"), QStringLiteral("Новая")};
    _screen->formsPanel()->menuBar()->trigger(QStringLiteral("forms_add"));
    // The fixture year holds two forms, so a count of three shows that the new one was stored and
    // loaded again.
    while (!_vm->ready() || _vm->ready()->forms.size() != 3)
        ASSERT_TRUE(_spy->wait(10000));
    // Dragging the first of three below the last.
    _screen->formsPanel()->list()->onReorder(0, 3);
    // The target 3 is a gap counted before the row is taken out, so Ф11, Ф99, Ф12 becomes Ф99,
    // Ф12, Ф11. The list shows this before the executor is drained.
    EXPECT_EQ(rows(_screen->formsPanel()->list()).first(), QStringLiteral("Ф99 - Расчётная форма (рассчитываемая)"));
    // The new order is written by the executor, so the repository is read only after the queue has
    // run empty.
    _executor.drain();
    EXPECT_EQ(_repo->loadForms().last().formName, QStringLiteral("Ф11"));

    // A refused deletion must leave all three forms in the store, although the question was asked.
    _answers = {false};
    _screen->deleteForm(_year.ids().formF11);
    EXPECT_EQ(_texts.last(), QStringLiteral("Форма «Ф11» и все её таблицы будут удалены."));
    _executor.drain();
    EXPECT_EQ(_repo->loadForms().size(), 3);
}

TEST_F(ReportFormsScreenTest, ExportFromTheContextMenuOfAnotherRow)
{
    // Ф99 is selected while the menu belongs to row 0, so the export must take its form from the
    // row and not from the selection.
    select(_year.ids().formF99);
    QTemporaryDir out;
    _savePath = out.filePath(QStringLiteral("f11"));
    QMenu *menu = _screen->formsPanel()->contextMenuFor(0, _screen.get());
    // Index 3 is the export action, after edit, delete and add.
    menu->actions()[3]->trigger();
    delete menu;
    // The chosen path has no extension, so .frs is appended both to the file and to the path in
    // the notice.
    EXPECT_EQ(finished(), QStringLiteral("Экспорт завершён: %1.frs").arg(*_savePath));
    EXPECT_EQ(_proposed, QStringLiteral("Ф11.frs"));
    // Parsing the written file proves which form was exported, which the notice alone would not.
    EXPECT_EQ(FrsFileService().parseFile(*_savePath + QStringLiteral(".frs")).formName, QStringLiteral("Ф11"));
    // A path ending in the extension in capitals is used as it is.
    _savePath = out.filePath(QStringLiteral("F.FRS"));
    _screen->exportForm(_year.ids().formF11);
    EXPECT_EQ(finished(), QStringLiteral("Экспорт завершён: %1").arg(*_savePath));
}

TEST_F(ReportFormsScreenTest, ImportAsksBeforeAWipeAndForOrphans)
{
    // The file lacks table (2000) and the last row of the first table. The missing row makes the
    // structures differ, which leads to the wipe question, and the missing table leads to the
    // question about extra tables.
    FrsFormData smaller = _repo->exportForm(_year.ids().formF11);
    smaller.tables.removeLast();
    smaller.tables[0].rows.removeLast();
    QTemporaryDir in;
    _openPath = in.filePath(QStringLiteral("f11.frs"));
    writeText(*_openPath, encodeCp1251Bytes(FrsFileService().buildFileContent(smaller)));

    _answers = {false};
    _screen->importForm();
    _executor.drain();
    QCoreApplication::processEvents();
    // Two titles are expected, one from the file dialog and one from the question. The loop
    // handles events until the second is recorded, since the question is asked only once the
    // import plan is back.
    while (_titles.size() < 2)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(_titles.last(), QStringLiteral("Данные формы будут затёрты"));
    EXPECT_TRUE(_texts.last().startsWith(QStringLiteral("Текущая структура формы «Ф11» не совпадает с миграцией в обновлении.")));
    // A declined import stops before the backup, so not even the folder is created.
    EXPECT_FALSE(QDir(QDir(_yearDir).filePath(QStringLiteral("form_import_backup"))).exists());

    // The first answer accepts the wipe and the second refuses to delete the tables absent from
    // the file.
    _answers = {true, false};
    _screen->importForm();
    const QString notice = finished();
    EXPECT_EQ(notice, QStringLiteral("Импорт завершён (Excel-бэкап: 3 файлов)"));
    EXPECT_EQ(_titles.last(), QStringLiteral("Лишние таблицы"));
    EXPECT_EQ(_texts.last(), QStringLiteral("Следующие таблицы отсутствуют в файле импорта:\n  • (2000)\n\nУдалить эти таблицы из базы?"));
    // "Оставить" keeps the table.
    EXPECT_EQ(_repo->loadTables(_year.ids().formF11).size(), 2);
    EXPECT_TRUE(QDir(QDir(_yearDir).filePath(QStringLiteral("form_import_backup/Ф11"))).exists());
    // No form was selected in this test before, so the selection comes from the import.
    EXPECT_EQ(_vm->ready()->selectedFormId, _year.ids().formF11);
}

TEST(FormEditDialogsTest, ValidationAndResults)
{
    FormEditDialog fresh(std::nullopt, false);
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("Новая форма"));
    EXPECT_FALSE(fresh.hashLabel());
    // Saving trims the name and puts it in capitals, so this input gives Ф7.
    fresh.nameField()->setText(QStringLiteral("  ф7 "));
    fresh.titleField()->setText(QStringLiteral("   "));
    fresh.save();
    // A title of spaces counts as empty after trimming, so save() yields no result until a real
    // title is entered.
    EXPECT_FALSE(fresh.result());
    fresh.titleField()->setText(QStringLiteral(" Заголовок "));
    fresh.save();
    ASSERT_TRUE(fresh.result());
    EXPECT_EQ(fresh.result()->formName, QStringLiteral("Ф7"));
    EXPECT_EQ(fresh.result()->title, QStringLiteral("Заголовок"));

    FormRecord form{3, QStringLiteral("Ф1"), QStringLiteral("Т"), 0, true, std::nullopt};
    FormEditDialog edit(form, true);
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("Редактирование формы"));
    // The label shows a waiting text until setHash() or setHashError() replaces it.
    EXPECT_EQ(edit.hashLabel()->text(), QStringLiteral("Считаем…"));
    edit.setHash(QString());
    EXPECT_EQ(edit.hashLabel()->text(), QStringLiteral("—"));
    // The dialog is never shown, so isVisible() would be false in any case. isVisibleTo() tells
    // whether the button would appear along with the dialog.
    EXPECT_FALSE(edit.copyButton()->isVisibleTo(&edit));
    edit.setHash(QStringLiteral(" abc "));
    EXPECT_EQ(edit.hashLabel()->text(), QStringLiteral("abc"));
    EXPECT_TRUE(edit.copyButton()->isVisibleTo(&edit));
    edit.setHashError(QStringLiteral("нет связи"));
    EXPECT_EQ(edit.hashLabel()->text(), QStringLiteral("Ошибка: нет связи"));

    FormTableRecord table{1, 3, QStringLiteral("(1000)"), QStringLiteral("Т"), 0, 0, false, 2};
    FormTableEditDialog tableDialog(table);
    EXPECT_TRUE(tableDialog.scanBox()->isChecked());
    tableDialog.nameField()->setText(QStringLiteral(" (1000) a "));
    tableDialog.save();
    ASSERT_TRUE(tableDialog.result());
    // The box can show only on or off, but the stored scan value is 2. Saving with the box
    // untouched must keep 2, while clearing it gives 0.
    EXPECT_EQ(tableDialog.result()->scan, 2);
    // Outer spaces are trimmed, but inner ones stay and letters keep their case, unlike in a form
    // name.
    EXPECT_EQ(tableDialog.result()->tableName, QStringLiteral("(1000) a"));
    FormTableEditDialog toggled(table);
    toggled.scanBox()->setChecked(false);
    toggled.save();
    EXPECT_EQ(toggled.result()->scan, 0);
}

// A double click on a row edits that row, selected or not: the first click
// of it selects the row, and the lists drawn afresh for the new selection
// used to swallow the second.
TEST_F(ReportFormsScreenTest, DoubleClickEditsAFormOrATable)
{
    // Clicks go to the native window and not to a widget, so Qt itself finds the widget under the
    // point, as with a real mouse. The window has to be exposed first.
    QWindow *window = _screen->window()->windowHandle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Item rectangles are in viewport coordinates and the events need window coordinates, hence
    // the mapping.
    const auto centreOf = [&](QListWidget *list, int row) {
        return list->viewport()->mapTo(_screen->window(), list->visualItemRect(list->item(row)).center());
    };
    const auto doubleClick = [&](QListWidget *list, int row) {
        const QPoint at = centreOf(list, row);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
        // The selection reaches the view model and back before the second click.
        QCoreApplication::processEvents();
        // The drain sits between two rounds of event handling: the first delivers what the click
        // caused, the drain finishes the queued loading, and the second brings the result into the
        // lists.
        _executor.drain();
        QCoreApplication::processEvents();
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    };

    doubleClick(_screen->formsPanel()->list(), 1);
    EXPECT_EQ(_editedForms, QStringList{QStringLiteral("Ф99")}) << "an unselected form";
    select(_year.ids().formF11);
    // Cleared so that the next comparison sees only the editors opened by the second double click.
    // A list of exactly one name also rules out opening the editor twice.
    _editedForms.clear();
    doubleClick(_screen->formsPanel()->list(), 0);
    EXPECT_EQ(_editedForms, QStringList{QStringLiteral("Ф11")}) << "the selected form, once";

    // Stops the test if there is no second row, because item(1) would then be null inside
    // centreOf.
    ASSERT_EQ(rows(_screen->tablesPanel()->list()).size(), 2);
    doubleClick(_screen->tablesPanel()->list(), 1);
    EXPECT_EQ(_editedTables, QStringList{QStringLiteral("(2000)")});
}
