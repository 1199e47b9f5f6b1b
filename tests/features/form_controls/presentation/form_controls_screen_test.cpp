/*
 * Drives the controls screen, its list, filter bar and dialogs, and the comment review screen as
 * widgets over a fixture year's database. The fixture hands the screens a set of services whose
 * file pickers and questions are answered from its own fields, so no dialog opens. Tests set those
 * fields, start a command, wait for its signal and then compare the widgets with the store. Store
 * work goes through a serial executor, which is why results are waited for and why the teardown
 * order matters. Some tests send real mouse and key events, because a direct method call would
 * skip the handlers under test.
 */
#include "features/form_controls/presentation/control_comment_review_screen.h"
#include "features/form_controls/presentation/control_record_edit_dialog.h"
#include "features/form_controls/presentation/form_controls_dense_list.h"
#include "features/form_controls/presentation/form_controls_filter_bar.h"
#include "features/form_controls/presentation/form_controls_screen.h"
#include "features/form_controls/presentation/form_controls_view_model.h"
#include "features/form_controls/presentation/bulk_replace_in_marked_panel.h"
#include "features/form_controls/presentation/comment_audit_panel.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "core/theme/presentation/app_theme.h"
#include "core/utils/legacy_text.h"
#include "features/form_controls/data/local_control_comment_lookup.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "features/form_controls/domain/controls_ovt_codec.h"
#include "shared/presentation/formula_decode/formula_decode_binder.h"
#include "shared/presentation/formula_decode/formula_decode_panel.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/widgets/orvanta_compact_radio_column.h"
#include "shared/services/formula/formula_reference_decode_service.h"
#include "support/fixture_year.h"
#include "support/signal_wait.h"
#include "support/test_files.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString q(const char *s) { return QString::fromUtf8(s); }

// Types a text key by key; QTest::keyClicks knows only Latin-1 letters.
void typeText(QWidget *w, const QString &text)
{
    // The character travels in the event's text and the key code stays unknown, which is enough
    // for the text fields used here.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Saves a picture of the widget for looking at by eye, and only when the environment variable
// names a directory. That directory must exist, as saving a picture does not create it.
void saveShot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("FORM_CONTROLS_SHOTS");
    if (dir.isEmpty())
        return;
    w->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

// Shared setup for both screens. A test opens the controls screen with openScreen() or builds the
// review screen itself; teardown handles either.
class FormControlsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        year.emplace(FixtureYear::create(dir.filePath(QStringLiteral("year"))));
        executor = std::make_shared<SerialExecutor>();
        // The store and lookup factories keep this pointer and the decoder a reference, so the
        // year has to outlive the screens and all queued work.
        LocalDatabase *db = &year->main();
        services.executor = executor;
        services.store = [db] { return std::make_shared<LocalFormControlsRepository>(*db); };
        services.commentLookup = [db] { return std::make_shared<LocalControlCommentLookup>(*db); };
        services.decoder = std::make_shared<FormulaReferenceDecodeService>(*db);
        services.reportYear = [] { return std::optional<int>(2025); };
        // Read from the field at each call. No change is announced by the watcher below, so a test
        // that wants admin mode sets the field before it opens the screen.
        services.isAdminMode = [this] { return admin; };
        services.watchAdminMode = [](QObject *, std::function<void()>) { return QMetaObject::Connection(); };
        // Notes the name the screen proposes and returns the path the test has set; while none is
        // set the result is empty.
        services.pickSavePath = [this](QWidget *, const QString &, const QString &suggested) -> std::optional<QString> {
            suggestedName = suggested;
            return savePath;
        };
        services.pickOpenPath = [this](QWidget *, const QString &) { return openPath; };
        // Notes the question and answers with the index of a button, or with nothing if the test
        // has set no answer.
        services.ask = [this](QWidget *, const QString &title, const QString &text, const QStringList &) {
            askedTitle = title;
            askedText = text;
            return answer;
        };
    }
    // The screens go first because they use the view model and services. The view model is then
    // closed and the executor drained, and the events that this work has posted are delivered
    // while the year is still open.
    void TearDown() override
    {
        screen.reset();
        review.reset();
        // Tests of the review screen alone never create a view model.
        if (viewModel)
            viewModel->close();
        executor->drain();
        QCoreApplication::processEvents();
    }
    // Shows the screen and waits until the first load has content. A failed wait ends this helper
    // but not the test that called it.
    void openScreen()
    {
        viewModel = std::make_shared<FormControlsViewModel>(services.store, executor);
        screen = std::make_unique<FormControlsScreen>(viewModel, services);
        screen->resize(1280, 720);
        screen->show();
        viewModel->load();
        ASSERT_TRUE(waitFor([&] { return viewModel->ready() && viewModel->ready()->contentEpoch >= 1; }));
    }
    // Starts a command and returns the text it reports on finishing. An empty text means the
    // command had no message, as after a plain save.
    QString runCommand(const std::function<void()> &command)
    {
        QString text;
        // A command that finishes at once has emitted before the wait.
        EXPECT_TRUE(waitForSignal(screen.get(), &FormControlsScreen::commandFinished, command,
                                  [&](const QString &t) { text = t; }));
        return text;
    }
    // A fresh repository on the test's own thread, for comparing the screen with what is really
    // stored.
    LocalFormControlsRepository store() { return LocalFormControlsRepository(year->main()); }
    // The kind changes through the view model after a click, so tests wait for the state and not
    // for the button.
    bool waitUntilKind(FormControlKind kind)
    {
        return waitFor([&] { return viewModel->ready() && viewModel->ready()->kind == kind; });
    }

    // Declared first so that it is destroyed last, after the year whose files lie in it.
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    std::shared_ptr<SerialExecutor> executor;
    FormControlsScreenServices services;
    std::shared_ptr<FormControlsViewModel> viewModel;
    std::unique_ptr<FormControlsScreen> screen;
    std::unique_ptr<ControlCommentReviewScreen> review;
    bool admin = false;
    std::optional<QString> savePath;
    std::optional<QString> openPath;
    // The button index returned by every question until a test changes it; the meaning depends on
    // the dialog, so 1 is replace in the import dialog and confirm in the others.
    std::optional<int> answer;
    QString suggestedName, askedTitle, askedText;
};

} // namespace

TEST_F(FormControlsScreenTest, EditorFollowsTheListAndLocks)
{
    openScreen();
    EXPECT_TRUE(screen->editorLocked());
    EXPECT_FALSE(screen->button(q("Удалить"))->isEnabled());
    EXPECT_FALSE(screen->auditPanel()->isVisible());
    // A single plain click makes the row the edited one and fills the editor from it.
    screen->denseList()->rowClicked(0, Qt::NoModifier);
    EXPECT_FALSE(screen->editorLocked());
    EXPECT_EQ(screen->leftField()->toPlainText(), q("СТР1ГР3"));
    EXPECT_EQ(screen->relation(), q(">="));
    EXPECT_EQ(screen->commentField()->text(), q("Всего не меньше суммы строк"));
    // With two rows marked there is no single control to edit, so the editor locks, while delete
    // and bulk replace stay available for the marked rows.
    screen->denseList()->rowClicked(1, Qt::ControlModifier);
    EXPECT_TRUE(screen->editorLocked());
    EXPECT_TRUE(screen->button(q("Удалить"))->isEnabled());
    EXPECT_TRUE(screen->bulkPanel()->replaceButton()->isEnabled());
    EXPECT_EQ(screen->denseList()->anchorIndex(), 1);
    // A range is drawn from the anchor, row 1, to the clicked row 0. The anchor itself must stay,
    // or the next range would start from the wrong end.
    screen->denseList()->rowClicked(0, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(screen->denseList()->anchorIndex(), 1);
    saveShot(screen.get(), "controls_two_marked");

    // A draft keeps what is typed over reloads; a save refills it.
    screen->denseList()->rowClicked(0, Qt::NoModifier);
    screen->button(q("Добавить"))->click();
    screen->leftField()->setPlainText(q("СТР2ГР3"));
    screen->rightField()->setPlainText(q("СТР3ГР3"));
    screen->commentField()->setText(q("Из экрана"));
    // The filter change makes the view model announce a new state, the moment at which the editor
    // could be refilled from the list.
    waitForSignal(viewModel.get(), &FormControlsViewModel::stateChanged,
                  [&] { viewModel->setListFilter(FormControlListFilter::byForm); });
    EXPECT_EQ(screen->leftField()->toPlainText(), q("СТР2ГР3"));
    EXPECT_EQ(runCommand([&] { screen->save(); }), QString());
    // The comment is searched in the store, since an empty command text alone would not show that
    // the draft was written.
    EXPECT_EQ(store().searchControlsByCommentSubstring(q("Из экрана")).size(), 1);

    // Copy and paste keep a relation of the six only.
    screen->setRelation(q("<"));
    // The relation is changed between copy and paste, so that "<" can only have come back from the
    // copied control.
    screen->copy();
    screen->setRelation(q("="));
    screen->paste();
    EXPECT_EQ(screen->relation(), q("<"));

    // The decode panel follows the cursor of the left field.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(screen->leftField(), &focusIn);
    EXPECT_EQ(screen->binder()->activeField(), q("left"));
    // Decoding answers later, so the cursor is moved inside the wait and the state is read after
    // the signal.
    waitForSignal(screen->binder(), &FormulaDecodeBinder::stateChanged,
                  [&] { screen->leftField()->moveCursor(QTextCursor::End); });
    EXPECT_FALSE(screen->binder()->state().referenceText.isEmpty());
}

// The right field decoded, then a new draft empties the fields: the left
// field's change used to decode the right field's old text once more, and
// that answer came back over the empty fields.
TEST_F(FormControlsScreenTest, ANewDraftLeavesTheDecodePanelEmpty)
{
    openScreen();
    screen->denseList()->rowClicked(0, Qt::NoModifier);
    ASSERT_FALSE(screen->leftField()->toPlainText().isEmpty());
    ASSERT_FALSE(screen->rightField()->toPlainText().isEmpty());
    // Makes the right field the active one, as in the case described above, before the draft
    // clears both fields.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(screen->rightField(), &focusIn);
    ASSERT_EQ(screen->binder()->activeField(), q("right"));
    waitForSignal(screen->binder(), &FormulaDecodeBinder::stateChanged,
                  [&] { screen->rightField()->moveCursor(QTextCursor::End); });
    ASSERT_FALSE(screen->binder()->state().referenceText.isEmpty());

    // Both fields are emptied at once, the left one while the right one is still active for the
    // decoder.
    screen->button(q("Добавить"))->click();
    ASSERT_TRUE(screen->leftField()->toPlainText().isEmpty());
    ASSERT_TRUE(screen->rightField()->toPlainText().isEmpty());
    // Lets a decode that is still running finish and deliver its answer. Without these three calls
    // the check could pass merely because a late answer had not arrived yet.
    orvanta::async::workerPool()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->binder()->state(), FormulaDecodeViewState{});
    EXPECT_TRUE(screen->decodePanel()->bodyText().isEmpty());
}

TEST_F(FormControlsScreenTest, ExchangeFileExportAndImport)
{
    openScreen();
    // An upper-case extension counts as present, so the message names this very path. Below, the
    // path "list" has none and gets ".ovt" added.
    savePath = dir.filePath(QStringLiteral("выгрузка/list.OVT"));
    QDir().mkpath(dir.filePath(QStringLiteral("выгрузка")));
    EXPECT_EQ(runCommand([&] { screen->exportEntireControlsTable(); }), q("Полная выгрузка выполнена: ") + *savePath);
    EXPECT_EQ(suggestedName, q("controls_all.ovt"));
    const QByteArray written = readText(*savePath);
    // The file is compared byte by byte with the encoded table, which also fixes the code page as
    // Windows-1251.
    EXPECT_EQ(written, encodeCp1251Bytes(ControlsOvtCodec::encode(store().loadEntireControlsTable())));

    savePath = dir.filePath(QStringLiteral("выгрузка/list"));
    EXPECT_EQ(runCommand([&] { screen->exportFilteredList(); }),
              q("Выгрузка списка выполнена: ") + *savePath + q(".ovt"));
    // The form name goes into the suggestion in lower case; without a form the word "controls"
    // takes its place.
    EXPECT_EQ(suggestedName, q("controls_filtered_ф11.ovt"));
    EXPECT_EQ(FormControlsScreen::suggestedFileName(q("filtered"), std::nullopt), q("controls_filtered_controls.ovt"));

    // Replace with every line refused: nothing replaced, and the screen says so.
    openPath = dir.filePath(QStringLiteral("вход/плохой.ovt"));
    // The line is well formed but names row 99, and it is the import that refuses it. The file is
    // written in Windows-1251 like an exported one.
    writeText(*openPath, encodeCp1251Bytes(q("\"Ф11\",\"(1000)\",\"СТР99\",\"=\",\"СТР2\",\"\",\"x\"\r\n")));
    answer = 1;
    const QString refused = runCommand([&] { screen->importControls(); });
    EXPECT_EQ(askedTitle, q("Режим загрузки"));
    EXPECT_TRUE(refused.startsWith(q("Импортировано записей: 0, отклонено: 1. Отчёт: ")));
    EXPECT_TRUE(refused.contains(q("Контроли не заменены")));
    // The report of refused lines is written beside the imported file.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("вход/Несогласованные контроли.ovt"))));
    // The fixture's four controls are all still there, although replace was chosen.
    EXPECT_EQ(store().loadEntireControlsTable().size(), 4);

    // Append of a good file.
    openPath = dir.filePath(QStringLiteral("вход/хороший.ovt"));
    writeText(*openPath, encodeCp1251Bytes(q("\"Ф11\",\"(1000)\",\"СТР1ГР3\",\"=\",\"СТР2ГР3\",\"\",\"Новый из файла\"\r\n")));
    answer = 0;
    EXPECT_EQ(runCommand([&] { screen->importControls(); }), q("Импортировано записей: 1"));
    EXPECT_EQ(store().loadEntireControlsTable().size(), 5);

    // Cancel in the mode dialog imports nothing.
    answer = 2;
    // Called directly and not through runCommand, so the test does not depend on a cancelled
    // import reporting that it finished.
    screen->importControls();
    EXPECT_EQ(store().loadEntireControlsTable().size(), 5);

    // Every control of the form.
    answer = 1;
    // The answer 1 confirms the question, which names the form by its title and its short name.
    // The imported control goes with the others.
    EXPECT_EQ(runCommand([&] { screen->deleteAllControlsForFormConfirmed(); }), q("Контроли по форме удалены"));
    EXPECT_TRUE(askedText.startsWith(q("Удалить все контроли, отнесённые к форме «Сведения о коечном фонде» (Ф11)?")));
    EXPECT_TRUE(store().loadEntireControlsTable().isEmpty());
}

TEST_F(FormControlsScreenTest, CommentToolsInAdminMode)
{
    // Set before the screen is built, as the fixture does not announce later changes.
    admin = true;
    openScreen();
    EXPECT_TRUE(screen->auditPanel()->isVisible());
    // Both numbers count the controls in the current list, not the whole store of four.
    EXPECT_EQ(runCommand([&] { screen->auditComments(); }), q("Расхождений: 2 из 2"));
    EXPECT_EQ(screen->auditPanel()->countLabel()->text(), q("Расхождений: 2"));
    EXPECT_TRUE(screen->denseList()->offersReplace(0));
    saveShot(screen.get(), "controls_admin_audit");

    // One row first, then the rest.
    const qint64 first = screen->mismatchOrder().first();
    // The suggestions are kept by control id, and the order list says which comes first on the
    // screen.
    const QString suggested = screen->mismatches().value(first);
    EXPECT_EQ(suggested, q("стр1гр3 >= гр3(стр2+стр3)_2025a"));
    screen->replaceOneComment(first, suggested);
    // The row leaves the mismatches once its replacement is done; only then is the store read.
    ASSERT_TRUE(waitFor([&] { return !screen->mismatches().contains(first); }));
    EXPECT_EQ(store().loadSavedControlRecordById(first)->comment, suggested);

    answer = 1;
    // One of the two mismatches was settled above, so one is left, and the question uses the word
    // form that goes with 1.
    EXPECT_EQ(runCommand([&] { screen->replaceAllMismatchedComments(); }), q("Заменено комментариев: 1"));
    EXPECT_EQ(askedText, q("Комментарий будет заменён у 1 контроля."));
    EXPECT_TRUE(screen->mismatches().isEmpty());

    // Generating into the focused comment field inserts at the cursor.
    screen->denseList()->rowClicked(0, Qt::NoModifier);
    // With the cursor after the "a" of "abc", a generated text of 12 characters would give "a",
    // the text, "bc" and a cursor at 13. The cursor ends behind the inserted text, not at the end
    // of the field.
    screen->commentField()->setText(q("abc"));
    screen->commentField()->setFocus();
    screen->commentField()->setCursorPosition(1);
    // Gives the window system a chance to activate the window before the focus is asked for.
    QApplication::processEvents();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // A window that the window system has not activated has no focus
    // widget; the press then finds the field unfocused and replaces it.
    const bool focused = screen->commentField()->hasFocus();
    // Only the press is sent, without a release, so the button does not click and the command
    // starts once, in the next line. The press is where the screen notes whether the comment field
    // had the focus.
    QApplication::sendEvent(screen->button(q("Генерировать")), &press);
    const QString generated = runCommand([&] { screen->generateComment(); });
    if (focused) {
        EXPECT_EQ(screen->commentField()->text(), q("a") + generated + q("bc"));
        EXPECT_EQ(screen->commentField()->cursorPosition(), 1 + generated.size());
    } else {
        EXPECT_EQ(screen->commentField()->text(), generated);
        EXPECT_EQ(screen->commentField()->cursorPosition(), generated.size());
    }
}

TEST_F(FormControlsScreenTest, FilterBarStates)
{
    openScreen();
    FormControlsFilterBar *bar = screen->filterBar();
    EXPECT_TRUE(bar->formPickerEnabled());
    EXPECT_TRUE(bar->tablePickerEnabled());
    EXPECT_EQ(bar->shownFormText(), q("Ф11 — Сведения о коечном фонде"));
    // The pickers follow from kind and scope together. Between forms, neither is usable for the
    // whole list, the form alone by form, and both by table. Between tables, the form is usable
    // even for the whole list.
    const struct {
        FormControlKind kind;
        FormControlListFilter filter;
        bool form, table;
    } cases[] = {
        {FormControlKind::interForm, FormControlListFilter::all, false, false},
        {FormControlKind::interForm, FormControlListFilter::byForm, true, false},
        {FormControlKind::interForm, FormControlListFilter::byTable, true, true},
        {FormControlKind::interTable, FormControlListFilter::all, true, false},
    };
    for (const auto &c : cases) {
        // Each case changes a copy of the state and gives it straight to the bar, so the view
        // model is not reloaded and the cases do not affect each other.
        FormControlsReady s = *viewModel->ready();
        s.kind = c.kind;
        s.listFilter = c.filter;
        bar->setState(s, true);
        EXPECT_EQ(bar->formPickerEnabled(), c.form);
        EXPECT_EQ(bar->tablePickerEnabled(), c.table);
    }
    // An id that no form has must not leave the earlier form's name standing, and without a known
    // form there is no table to pick.
    FormControlsReady none = *viewModel->ready();
    none.selectedFormId = 999;
    bar->setState(none, true);
    EXPECT_FALSE(bar->shownFormText().startsWith(q("Ф11")));
    EXPECT_FALSE(bar->tablePickerEnabled());
}

TEST_F(FormControlsScreenTest, CommentReviewFindsAndReplaces)
{
    review = std::make_unique<ControlCommentReviewScreen>(services);
    review->resize(1280, 720);
    review->show();
    EXPECT_EQ(review->searchField()->text(), q("2026"));
    EXPECT_EQ(review->listMessage(), q("Введите подстроку и нажмите «Проверить»"));
    review->searchField()->setText(q("строк"));
    // The check runs in the background; the signal is connected before it starts, so a quick
    // answer is not missed.
    ASSERT_TRUE(waitForSignal(review.get(), &ControlCommentReviewScreen::settled, [&] { review->runCheck(); }));
    ASSERT_TRUE(review->isReady());
    EXPECT_EQ(review->rows().size(), 2);
    // Both comments found differ from what would be generated, so found and mismatched are both 2
    // and fit on one page.
    EXPECT_EQ(review->statusText(), q("Найдено: 2, расхождений: 2, стр. 1/1 (2 в фильтре)"));
    EXPECT_EQ(review->pageText(), q("Стр. 1 / 1  (1–2 из 2)"));
    saveShot(review.get(), "comment_review");
    review->clickRow(0, Qt::NoModifier);
    // For a single row the menu text has no number; when the row is part of a larger selection the
    // number of rows is added.
    EXPECT_EQ(review->rowMenuText(1), q("Заменить"));
    review->clickRow(0, Qt::ControlModifier);
    EXPECT_EQ(review->rowMenuText(0), q("Заменить (2)"));

    review->replacePage();
    // Replacing a page is a run of several writes, so the test waits until the run is over and not
    // for a single signal.
    ASSERT_TRUE(waitFor([&] { return !review->isRunning(); }));
    EXPECT_EQ(review->listMessage(), q("Расхождений нет"));
    EXPECT_FALSE(review->pagerShown());
    // The found count stays at 2 after the replacement and only the mismatches drop to 0, so the
    // list says that nothing differs.
    EXPECT_EQ(review->statusText(), q("Найдено: 2, расхождений: 0, стр. 1/1 (0 в фильтре)"));
    // The comments are read back from the store: the year's mark must stand at the very end of
    // each one that contains it.
    for (const ControlRecord &c : store().searchControlsByCommentSubstring(q("_2025a")))
        EXPECT_TRUE(c.comment.endsWith(q("_2025a")));

    review->searchField()->setText(q("ничего такого"));
    ASSERT_TRUE(waitForSignal(review.get(), &ControlCommentReviewScreen::settled, [&] { review->runCheck(); }));
    EXPECT_EQ(review->statusText(), q("Найдено: 0, расхождений: 0, стр. 1/1 (0 в фильтре)"));
    // Finding nothing brings back the hint, not the message that there are no mismatches, which is
    // kept for comments that were found and agree.
    EXPECT_EQ(review->listMessage(), q("Введите подстроку и нажмите «Проверить»"));
}

// Before its first check the screen is drawn from the top as after one:
// the breadcrumb, the tool row and the list's hint, top to bottom. With no
// list shown the free height used to spread between them, which put the
// breadcrumb in the middle of the window and the rest at the bottom.
TEST_F(FormControlsScreenTest, CommentReviewStartsAtTheTopBeforeItsFirstCheck)
{
    review = std::make_unique<ControlCommentReviewScreen>(services);
    review->resize(1280, 720);
    review->show();
    // The layout must have run before positions are measured.
    QCoreApplication::processEvents();
    auto *bar = review->findChild<OrvantaBreadcrumbBar *>();
    ASSERT_TRUE(bar);
    QLabel *hint = nullptr;
    // The hint is looked up by its text and must be visible, since a hidden label would have a
    // meaningless position.
    for (QLabel *l : review->findChildren<QLabel *>())
        if (l->isVisible() && l->text() == q("Введите подстроку и нажмите «Проверить»"))
            hint = l;
    ASSERT_TRUE(hint);
    // Positions are taken relative to the screen, as the widgets compared have different parents.
    const auto top = [&](QWidget *w) { return w->mapTo(review.get(), QPoint(0, 0)).y(); };
    // The text's own line, not the label's box: a box stretched to the
    // bottom with its text in the middle is as wrong.
    const auto hintTextTop = [&] {
        // Asks the style where it draws the text inside the label, with the label's own font,
        // alignment and contents rectangle.
        const QRect text = hint->style()->itemTextRect(hint->fontMetrics(), hint->contentsRect(), hint->alignment(),
                                                       true, hint->text());
        return top(hint) + text.top();
    };
    // The order is checked first and the limits after it: a correct order alone would also hold
    // for rows spread over the whole height of 720.
    EXPECT_LT(top(bar->titleCrumb()), top(review->searchField()));
    EXPECT_LT(top(review->searchField()), hintTextTop());
    EXPECT_LT(top(bar->titleCrumb()), 40) << "the breadcrumb belongs at the top";
    EXPECT_LT(hintTextTop(), 150) << "the hint belongs under the tool row, not at the bottom";

    // A check that finds nothing shows the status above the same hint.
    review->searchField()->setText(q("ничего такого"));
    ASSERT_TRUE(waitForSignal(review.get(), &ControlCommentReviewScreen::settled, [&] { review->runCheck(); }));
    QCoreApplication::processEvents();
    // The same label must still be in use after the check, since the measuring function holds on
    // to it.
    ASSERT_TRUE(hint->isVisible());
    EXPECT_LT(top(bar->titleCrumb()), 40);
    EXPECT_LT(hintTextTop(), 150);
}

TEST(FormControlsScreenWords, ControlsWord)
{
    // The word follows the Russian counting rule for the genitive. An ending of 1 to 4 takes the
    // singular, except when the last two digits are 11 to 14: 22 gives "контроля", 112 ends in 12
    // and gives "контролей".
    const struct {
        int n;
        const char *word;
    } cases[] = {{1, "контроля"}, {3, "контроля"}, {5, "контролей"}, {11, "контролей"}, {21, "контроля"},
                 {112, "контролей"}, {14, "контролей"}, {22, "контроля"}};
    for (const auto &c : cases)
        EXPECT_EQ(FormControlsScreen::controlsWord(c.n), q(c.word)) << c.n;
}

// Tests the list alone, without a screen: callbacks record which kind of click each row reports
// and with which anchor.
TEST(FormControlsDenseListTest, RowsAndAnchor)
{
    FormControlsDenseList list;
    QList<int> plain, toggle;
    QList<std::pair<int, int>> range;
    FormControlsDenseList::Inputs in;
    for (int i = 0; i < 10; ++i) {
        ControlRecord r;
        // Ids start at 1 and rows at 0, so the suggestion stored below for id 2 belongs to row 1.
        r.id = i + 1;
        r.comment = i == 3 ? QString() : QStringLiteral("Контроль %1").arg(i);
        r.origin = i == 4 ? FormControlOrigin::ai : FormControlOrigin::main;
        in.controls.append(r);
    }
    // Beyond the ten rows on purpose; the list limits it to the last row, 9.
    in.anchorSeed = 40;
    in.plainClick = [&](int i) { plain.append(i); };
    in.toggleClick = [&](int i) { toggle.append(i); };
    in.rangeClick = [&](int i, int a) { range.append({i, a}); };
    in.suggestedComments.insert(2, q("новый"));
    list.setInputs(in);
    EXPECT_EQ(list.anchorIndex(), 9);
    // Row 3 was given an empty comment and shows a placeholder text in its place.
    EXPECT_EQ(FormControlsDenseList::rowText(in.controls[3]), q("(без описания)"));
    EXPECT_EQ(FormControlsDenseList::originColor(FormControlOrigin::ai, false), QColor(0x808080));
    EXPECT_EQ(FormControlsDenseList::originColor(FormControlOrigin::ai, true), QColor(0x8E44AD));
    EXPECT_FALSE(list.offersReplace(1)); // no command given
    // A suggestion is offered only together with a command that can carry it out, so the same row
    // gains the offer once this is set.
    in.replaceComment = [](qint64, const QString &) {};
    list.setInputs(in);
    EXPECT_TRUE(list.offersReplace(1));
    // This click toggles row 2 and makes it the anchor, which the next click reports as the range
    // from 2 to 5. The Meta key counts as no modifier, so row 7 gets a plain click and becomes the
    // new anchor.
    list.rowClicked(2, Qt::ControlModifier);
    list.rowClicked(5, Qt::ShiftModifier | Qt::ControlModifier);
    list.rowClicked(7, Qt::MetaModifier);
    EXPECT_EQ(toggle, QList<int>{2});
    EXPECT_EQ(range, (QList<std::pair<int, int>>{{5, 2}}));
    EXPECT_EQ(plain, QList<int>{7});
    EXPECT_EQ(list.anchorIndex(), 7);

    FormControlsDenseList empty;
    empty.setInputs({});
    // Without rows the anchor is 0 and not -1, so it must not be used as an index before the list
    // is known to have rows.
    EXPECT_EQ(empty.anchorIndex(), 0);
}

TEST_F(FormControlsScreenTest, ReviewRowsSurviveTheirOwnClicks)
{
    review = std::make_unique<ControlCommentReviewScreen>(services);
    review->resize(1280, 720);
    review->show();
    review->searchField()->setText(q("строк"));
    ASSERT_TRUE(waitForSignal(review.get(), &ControlCommentReviewScreen::settled, [&] { review->runCheck(); }));
    ASSERT_EQ(review->pageRows().size(), 2);
    // A real click on a row frame rebuilds the list from inside the frame's
    // own handler.
    QWidget *frame = nullptr;
    // Row frames have no name to search by, so the first visible frame of the row height, 64, is
    // taken. A change of that height has to be made here too.
    for (QWidget *w : review->findChildren<QFrame *>())
        if (w->height() == 64 && w->isVisible()) {
            frame = w;
            break;
        }
    ASSERT_TRUE(frame);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), frame->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The handler runs inside this call and the list is rebuilt within it. The frame may be gone
    // afterwards, so it is not touched again.
    QApplication::sendEvent(frame, &press);
    QCoreApplication::processEvents();
    // The click must also have had its effect: surviving it without a selected row would not be
    // enough.
    EXPECT_EQ(review->selection().size(), 1);
}

// The relation and the replace scope are radio columns that the screen
// answers with new rows: a real click on a row used to delete that row
// inside its own click.
TEST_F(FormControlsScreenTest, RadioRowsSurviveTheirOwnClicks)
{
    openScreen();
    // The relation can be changed only while the editor is unlocked, which takes one selected row.
    screen->denseList()->rowClicked(0, Qt::NoModifier);
    ASSERT_FALSE(screen->editorLocked());
    // Finds a row by the text of its label; the result is null when the column has no such row.
    const auto rowLabelled = [](OrvantaCompactRadioColumnBase *column, const QString &text) -> QWidget * {
        for (int i = 0; i < column->rowCount(); ++i)
            if (QLabel *label = column->rowWidget(i)->findChild<QLabel *>(); label && label->text() == text)
                return column->rowWidget(i);
        return nullptr;
    };
    // Press and release are both sent to the middle of the row, so it must still exist when the
    // release arrives.
    const auto click = [](QWidget *row) {
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    };

    // The screen holds several radio columns; the relation's is the one with a "<" row.
    OrvantaCompactRadioColumnBase *relations = nullptr;
    for (auto *column : screen->findChildren<OrvantaCompactRadioColumnBase *>())
        if (rowLabelled(column, q("<")))
            relations = column;
    ASSERT_TRUE(relations);
    // This pointer becomes null when the widget is destroyed, so it can be tested after the click
    // where a plain pointer would dangle.
    QPointer<QWidget> row = rowLabelled(relations, q("<"));
    click(row);
    EXPECT_TRUE(row) << "the relation's row went inside its own click";
    EXPECT_EQ(screen->relation(), q("<"));

    OrvantaCompactRadioColumnBase *scopes = screen->bulkPanel()->scopes();
    ASSERT_GE(scopes->rowCount(), 2);
    row = scopes->rowWidget(1);
    click(row);
    EXPECT_TRUE(row) << "the scope's row went inside its own click";
    EXPECT_EQ(scopes->chosen(), 1);
    // The replaced row is deleted later and not kept: alive right after the click, gone once the
    // pending deletes have run.
    flushDeletes();
    EXPECT_FALSE(row);
}

// The six relation signs sit in label cells of the theme's radio label
// width, so that their rows line up in every editor of a control: with
// natural widths "=" and "<>" used to get rows of their own widths.
TEST_F(FormControlsScreenTest, RelationRowsLineUp)
{
    // Of the radio columns in a window, the one with six rows is taken for the relations. An added
    // relation would change that number.
    const auto relationsIn = [](QWidget *w) -> OrvantaCompactRadioColumnBase * {
        for (auto *column : w->findChildren<OrvantaCompactRadioColumnBase *>())
            if (column->rowCount() == 6)
                return column;
        return nullptr;
    };
    // Checks one column. A failed assertion leaves only this function, so the other editor is
    // still checked, and the trace tells which of them failed.
    const auto expectLinedUp = [](OrvantaCompactRadioColumnBase *column, const char *where) {
        SCOPED_TRACE(where);
        ASSERT_TRUE(column);
        const int labelWidth = int(orvantaTheme(column).radioLabelWidth);
        ASSERT_EQ(labelWidth, 24);
        QStringList signs;
        // Both stay empty until the first row sets them; every later row is then compared with the
        // first.
        std::optional<int> rowX, rowWidth;
        for (int i = 0; i < column->rowCount(); ++i) {
            QWidget *row = column->rowWidget(i);
            QLabel *label = row->findChild<QLabel *>();
            ASSERT_TRUE(label);
            signs.append(label->text());
            EXPECT_EQ(label->width(), labelWidth) << label->text().toStdString();
            rowX = rowX.value_or(row->x());
            rowWidth = rowWidth.value_or(row->width());
            EXPECT_EQ(row->x(), *rowX) << label->text().toStdString();
            EXPECT_EQ(row->width(), *rowWidth) << label->text().toStdString();
        }
        // The order of the signs is part of the check, not just their presence.
        EXPECT_EQ(signs, (QStringList{q("="), q("<>"), q(">"), q(">="), q("<"), q("<=")}));
    };

    openScreen();
    screen->denseList()->rowClicked(0, Qt::NoModifier);
    // Widths and positions are final only after the pending layout events.
    QCoreApplication::processEvents();
    expectLinedUp(relationsIn(screen.get()), "controls screen");

    const QList<ControlRecord> controls = store().searchControlsByCommentSubstring(q("строк"));
    ASSERT_FALSE(controls.isEmpty());
    // The dialog gets a stored control to edit and lives on the stack, so it is gone before
    // teardown closes the services it uses.
    ControlRecordEditDialog dialog(controls.first(), services.forWidgets());
    dialog.show();
    QCoreApplication::processEvents();
    expectLinedUp(relationsIn(&dialog), "control edit dialog");
}

// The chosen segment of each row looks chosen: with the program's style
// sheet all segments used to look alike whichever was chosen.
TEST_F(FormControlsScreenTest, TheChosenSegmentsStandOut)
{
    // The style sheet belongs to the whole application, so it is put back at the end; the tests
    // that follow would otherwise be drawn with it.
    const QString previousSheet = qApp->styleSheet();
    qApp->setStyleSheet(appTheme().styleSheet);
    openScreen();
    const auto segment = [&](const char *text) {
        for (QPushButton *b : screen->filterBar()->findChildren<QPushButton *>())
            if (b->text() == q(text))
                return b;
        // The cast gives both returns the same type, which the lambda needs because its return
        // type is deduced.
        return static_cast<QPushButton *>(nullptr);
    };
    // Samples one pixel of the drawn button, near its left edge and at half height, to find the
    // background beside the text. A wider border or longer label could cover that point.
    const auto fill = [](QPushButton *b) { return b->grab().toImage().pixelColor(6, b->height() / 2); };
    QPushButton *inter = segment("Межтабличные");
    QPushButton *intra = segment("Внутритабличные");
    ASSERT_TRUE(inter && intra);
    QTest::mouseClick(inter, Qt::LeftButton);
    // The colours are read once the view model has taken over the new kind, not right after the
    // click.
    ASSERT_TRUE(waitUntilKind(FormControlKind::interTable));
    EXPECT_TRUE(inter->isChecked());
    EXPECT_EQ(fill(inter), OrvantaColors::primary) << "the chosen one in the primary colour";
    EXPECT_NE(fill(intra), OrvantaColors::primary);
    for (const char *text : {"Все", "Форма", "Таблица"}) {
        QPushButton *b = segment(text);
        ASSERT_TRUE(b);
        // Holds in both directions for the scope segments: the checked one has the primary colour
        // and an unchecked one does not, whichever is chosen at this point.
        EXPECT_EQ(fill(b) == OrvantaColors::primary, b->isChecked()) << text;
    }
    qApp->setStyleSheet(previousSheet);
}

// A new control's comment is a hint, not text, and a saved draft leaves no
// unsaved twin behind it in the list.
TEST_F(FormControlsScreenTest, ANewControlIsSavedWithoutAPhantomRow)
{
    openScreen();
    // Counts the rows before the draft. The draft adds one, and the saved control must take its
    // place, so the count after saving is the same.
    const int before = int(viewModel->ready()->controls.size());
    QTest::mouseClick(screen->button(q("Добавить")), Qt::LeftButton);
    ASSERT_EQ(int(viewModel->ready()->controls.size()), before + 1);
    EXPECT_TRUE(screen->commentField()->text().isEmpty());
    EXPECT_EQ(screen->commentField()->placeholderText(), q("Новый контроль"));
    // The list shows the hint as the draft's name although its comment is empty.
    EXPECT_EQ(FormControlsDenseList::rowText(viewModel->ready()->controls.last()), q("Новый контроль"));

    // Typed key by key as a user would, so a hint that was real text would stay in front of the
    // typed comment; setting the text would overwrite it.
    typeText(screen->leftField(), q("СТР1ГР3"));
    typeText(screen->rightField(), q("СТР2ГР3"));
    typeText(screen->commentField(), q("Средних не меньше врачей"));
    // Saves by a real click on the button, and the empty result means that no message was
    // reported.
    EXPECT_EQ(runCommand([&] { QTest::mouseClick(screen->button(q("Сохранить")), Qt::LeftButton); }), QString());
    const auto stored = store().searchControlsByCommentSubstring(q("Средних не меньше"));
    // Exactly one stored control carries the comment, so the click has not saved the draft twice.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().comment, q("Средних не меньше врачей")) << "typed text only, no hint in front";

    const FormControlsReady &s = *viewModel->ready();
    EXPECT_EQ(int(s.controls.size()), before + 1) << "the stored control only";
    // A draft has no id until it is stored, so a row without one would be the leftover draft.
    for (const ControlRecord &c : s.controls)
        EXPECT_TRUE(c.id.has_value()) << "no unsaved row is left";
    // The stored control stays open in the editor, and its comment field no longer shows the new
    // control's hint.
    ASSERT_TRUE(s.editingRecord());
    EXPECT_EQ(s.editingRecord()->comment, q("Средних не меньше врачей"));
    EXPECT_TRUE(screen->commentField()->placeholderText().isEmpty());
}

// In admin mode the comment tools' buttons show their whole labels, even
// with the screen at the program's smallest size.
TEST_F(FormControlsScreenTest, CommentToolsAreNotCutOff)
{
    // The theme's style sheet affects the buttons' padding and font, so the widths are measured
    // with it and the former sheet is restored afterwards.
    const QString previousSheet = qApp->styleSheet();
    qApp->setStyleSheet(appTheme().styleSheet);
    admin = true;
    openScreen();
    // The resize takes effect in the layout only after the events are processed, so the widths are
    // read after that.
    screen->resize(800, 600);
    QCoreApplication::processEvents();
    for (QPushButton *b : {screen->auditPanel()->auditButton(), screen->auditPanel()->replaceAllButton()}) {
        ASSERT_TRUE(b->isVisible());
        // The size hint is the room the label needs; a narrower button would cut it off.
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    }
    qApp->setStyleSheet(previousSheet);
}
