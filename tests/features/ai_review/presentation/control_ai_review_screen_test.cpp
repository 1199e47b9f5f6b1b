/*
 * Exercises the AI review screen as a user would, from starting a run to storing its suggestions,
 * with real repositories over a fixture year and a scripted chat server behind it. SetUp prepares
 * the services and session, each test adjusts them if needed, and open() then builds the view
 * models and the screen. Work runs on a serial executor and reaches the screen later, so tests
 * wait on a condition after an action before checking it. Outcomes are read from the screen, the
 * view model and, for saves, the database itself. Two further tests cover the prompt dialog's
 * fonts and the pane height arithmetic.
 */
#include "features/ai_review/presentation/control_ai_review_dialogs.h"
#include "features/ai_review/presentation/control_ai_review_panes.h"
#include "features/ai_review/presentation/control_ai_review_screen.h"

#include "core/async/serial_executor.h"
#include "core/theme/presentation/app_theme.h"
#include "features/form_controls/data/local_control_comment_lookup.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "features/form_controls/presentation/form_controls_dense_list.h"
#include "features/form_controls/presentation/form_controls_screen.h"
#include "features/form_controls/presentation/form_controls_view_model.h"
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "features/methodology_documents/data/methodology_storage.h"
#include "shared/presentation/widgets/orvanta_compact_radio_column.h"
#include "shared/services/formula/formula_reference_decode_service.h"
#include "support/fake_chat_server.h"
#include "support/font_warnings.h"
#include "support/fixture_year.h"
#include "support/ui_wait.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// Writes a picture of the widget when CONTROL_AI_SHOTS names a directory, and does nothing
// otherwise, so ordinary runs leave no files.
void saveShot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("CONTROL_AI_SHOTS");
    if (dir.isEmpty())
        return;
    w->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

bool anyContains(const QStringList &texts, const QString &part)
{
    return std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.contains(part); });
}

// The review screen over the standard fixture year, offscreen, against the
// fake chat server on 127.0.0.1.
class ControlAiReviewScreenTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The key comes from the environment, so no key file is needed. TearDown removes it again
        // because the variable outlives the test.
        qputenv("ORVANTA_CONTROL_AI_API_KEY", "screen-key");
        // CONTROL_AI_YEAR_DIR keeps the year for a look at the screen in the program.
        year.emplace(FixtureYear::create(qEnvironmentVariable("CONTROL_AI_YEAR_DIR", dir.filePath(QStringLiteral("year")))));
        executor = std::make_shared<SerialExecutor>();
        // Raw pointers into the fixture year, captured by the factories below. They hold as long
        // as year does, which is why TearDown drains the executor before the members are
        // destroyed.
        LocalDatabase *main = &year->main();
        LocalDatabase *data = &year->userData();
        screenServices.executor = executor;
        // A factory rather than a shared object: each call makes a new repository over the same
        // database.
        screenServices.store = [main] { return std::make_shared<LocalFormControlsRepository>(*main); };
        screenServices.commentLookup = [main] { return std::make_shared<LocalControlCommentLookup>(*main); };
        screenServices.decoder = std::make_shared<FormulaReferenceDecodeService>(*main);
        screenServices.reportYear = [] { return std::optional<int>(2025); };
        screenServices.isAdminMode = [] { return true; };
        // Answers each question with 1 at once, so that no modal question box holds up the test.
        screenServices.ask = [](QWidget *, const QString &, const QString &, const QStringList &) {
            return std::optional<int>(1);
        };
        session.year = 2025;
        session.applicationRoot = dir.filePath(QStringLiteral("root"));
        session.config.enabled = true;
        session.config.chatCompletionsUrl = server.url();
        session.config.model = QStringLiteral("m");
        session.config.caFile = server.caFile();
        // One attempt per batch, so a failed request ends the run without using up further
        // scripted replies.
        session.config.maxRetries = 0;
        review.executor = executor;
        review.controls = screenServices.store;
        review.promptBuilder = [main] { return std::make_shared<ControlAiPromptBuilder>(*main); };
        review.layouts = [main, data] { return std::make_shared<LocalFormDataEntryRepository>(*main, *data); };
        const QString root = session.applicationRoot;
        review.methodology = [root] { return std::make_shared<MethodologyStorage>(root); };
        // Reads the session at the moment of the call and hands out a copy, so changes a test
        // makes to session reach later calls.
        review.session = [this] { return std::optional<ControlAiReviewSession>(session); };
    }
    // The order matters: the screen goes first because it uses the view models, then the list is
    // closed, and then the executor finishes queued jobs while the databases they use still exist.
    // Both pointers may be empty if open() was not reached, and the code allows for that.
    void TearDown() override
    {
        delete screen;
        if (list)
            list->close();
        executor->drain();
        qunsetenv("ORVANTA_CONTROL_AI_API_KEY");
    }

    // Kept apart from SetUp so that a test can change the session or add files before anything
    // reads them. Returns once the list has loaded and holds at least one control.
    void open()
    {
        list = std::make_shared<FormControlsViewModel>(screenServices.store, executor);
        list->load();
        vm = std::make_shared<ControlAiReviewViewModel>(list, review);
        // Records the route and calls back straight away, as if the pushed page had been opened
        // and closed again.
        screen = new ControlAiReviewScreen(vm, screenServices, [this](const QString &path, std::function<void()> back) {
            pushed.append(path);
            if (back)
                back();
        });
        QObject::connect(screen, &ControlAiReviewScreen::noticeShown, [this](const QString &t) { notices.append(t); });
        screen->resize(1300, 860);
        screen->show();
        ASSERT_TRUE(waitUntil([&] { return list->ready() && !list->ready()->controls.isEmpty(); }));
    }
    // The target's column (two rows) and the prompt mode's (three).
    std::pair<OrvantaCompactRadioColumnBase *, OrvantaCompactRadioColumnBase *> choiceColumns() const
    {
        std::pair<OrvantaCompactRadioColumnBase *, OrvantaCompactRadioColumnBase *> columns{nullptr, nullptr};
        for (auto *column : screen->findChildren<OrvantaCompactRadioColumnBase *>()) {
            if (column->rowCount() == 2)
                columns.first = column;
            else if (column->rowCount() == 3)
                columns.second = column;
        }
        return columns;
    }
    // Needs a loaded list, because ready() is dereferenced, and stored records, because each id
    // is.
    QList<qint64> listedIds() const
    {
        QList<qint64> ids;
        for (const ControlRecord &r : list->ready()->controls)
            ids.append(*r.id);
        return ids;
    }
    // Runs fn inside the next modal dialog the screen opens.
    void whenDialogOpens(std::function<void(QDialog *)> fn)
    {
        // The connection is kept in shared storage so that the slot can disconnect itself and run
        // for one dialog only.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(screen, &ControlAiReviewScreen::dialogOpened, [once, fn](QWidget *w) {
            QObject::disconnect(*once);
            auto *dialog = static_cast<QDialog *>(w);
            // A zero timer puts fn off until the event loop runs, which is the dialog's own loop
            // once it is modal. With the dialog as context, the call is dropped if the dialog is
            // destroyed first.
            QTimer::singleShot(0, dialog, [dialog, fn] { fn(dialog); });
        });
    }
    // Returns the clickable row around the label, or null if the control is not shown. The space
    // after the number matters: "id=5 " does not match "id=51 ".
    QWidget *verdictLine(qint64 id) const
    {
        for (QLabel *l : screen->resultContent()->findChildren<QLabel *>(QStringLiteral("controlAiVerdictLine")))
            if (l->text().startsWith(QStringLiteral("id=%1 ").arg(id)))
                return l->parentWidget();
        return nullptr;
    }
    // Sends just the release event, directly to the widget, which is enough for rows that react to
    // a release. It is delivered before the function returns.
    void click(QWidget *w)
    {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }

    // Members are destroyed in reverse order, so the directory outlives the year stored in it, and
    // the year outlives the executor and services that use its databases.
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    std::shared_ptr<SerialExecutor> executor;
    FakeChatServer server;
    FormControlsScreenServices screenServices;
    ControlAiReviewSession session;
    ControlAiReviewServices review;
    std::shared_ptr<FormControlsViewModel> list;
    std::shared_ptr<ControlAiReviewViewModel> vm;
    // Owned by the fixture and deleted in TearDown; it has no parent widget to do that.
    ControlAiReviewScreen *screen = nullptr;
    QStringList notices;
    QStringList pushed;
};

TEST_F(ControlAiReviewScreenTest, TheRoadFromAReviewToAStoredControl)
{
    open();
    // The first control will be judged ok and the last one suspicious, so the target is a
    // different row from the first in the list.
    const QList<qint64> ids = listedIds();
    const qint64 target = ids.last();
    // Keeps the stored state from before the run, to show later that a refused save changed
    // nothing.
    const ControlRecord before = *LocalFormControlsRepository(year->main()).loadSavedControlRecordById(target);
    // The reply covers each path at once: an ok verdict, a suspicious one with a field replacement
    // and a fix, and two proposals. The replacement and the second proposal use СТР9ГР3, which the
    // checks must reject. The operand to replace is the control's whole left expression.
    const std::string answer = "{\"controls\":[{\"control_id\":" + std::to_string(ids.first())
                               + ",\"verdict\":\"ok\",\"rationale\":\"верно\"},"
                                 "{\"control_id\":"
                               + std::to_string(target)
                               + ",\"verdict\":\"suspicious\",\"rationale\":\"знак\","
                                 "\"field_replacements\":[{\"side\":\"left\",\"from_operand\":\""
                               + before.leftExpression.toStdString()
                               + "\",\"to_operand_suggestion\":\"СТР9ГР3\",\"rationale\":\"нет такой "
                                 "строки\"}],"
                                 "\"suggested_fix\":{\"relation\":\">=\",\"rationale\":\"не меньше\"}}],"
                                 "\"suggested_new_controls\":[{\"kind\":\"intraTable\",\"form_name\":"
                                 "\"Ф11\",\"table_name\":\"(1000)\","
                                 "\"left_expression\":\"СТР1ГР3\",\"right_expression\":\"СТР2ГР3\","
                                 "\"relation\":\">=\",\"cycl\":\"\","
                                 "\"comment\":\"Предложено "
                                 "ИИ\"},{\"kind\":\"intraTable\",\"form_name\":\"Ф11\",\"table_name\":\"("
                                 "1000)\","
                                 "\"left_expression\":\"СТР9ГР3\",\"right_expression\":\"СТР2ГР3\","
                                 "\"relation\":\"=\",\"cycl\":\"\","
                                 "\"comment\":\"плохой\"}]}";
    server.script({{200, FakeChatServer::streamed(answer, 40), 5}});
    screen->button(q("Запустить проверку"))->click();
    // The result can be set while the run is still finishing, so both conditions are awaited.
    ASSERT_TRUE(waitUntil([&] { return vm->state().result.has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return !vm->state().running; }));
    saveShot(screen->window(), "road-result");

    QStringList texts = screen->resultTexts();
    EXPECT_TRUE(anyContains(texts, q("Показывать все (скрыто ok: 1)")));
    EXPECT_TRUE(anyContains(texts, QStringLiteral("id=%1 [Основной] suspicious: знак").arg(target)));
    EXPECT_FALSE(anyContains(texts, q("верно"))) << "ok rows hidden";
    EXPECT_TRUE(anyContains(texts, q("Валидатор: "))) << "the bad proposal shows the check's message";
    // One button, because the target alone has a suggested fix.
    ASSERT_EQ(screen->resultButtons(q("Применить в редактор")).size(), 1);

    // Until the row's control is in the editor, nothing applies.
    if (screen->resultButtons(q("Применить в редактор"))[0]->isEnabled())
        list->listRowPlainClick(0);
    ASSERT_TRUE(waitUntil([&] { return !screen->resultButtons(q("Применить в редактор"))[0]->isEnabled(); }));
    QWidget *line = verdictLine(target);
    ASSERT_TRUE(line);
    click(line);
    ASSERT_TRUE(waitUntil([&] {
        // The result pane can be rebuilt while waiting. value(0) gives null for an empty list
        // where indexing would be out of range.
        return screen->resultButtons(q("Применить в редактор")).value(0)
               && screen->resultButtons(q("Применить в редактор"))[0]->isEnabled();
    }));
    EXPECT_EQ(screen->leftField()->toPlainText(), before.leftExpression);

    // A replacement that breaks the syntax check is refused on save and nothing
    // is written.
    screen->resultButtons(q("Применить"))[0]->click();
    // The operand was the entire expression, so after the replacement the field holds just
    // СТР9ГР3. The editor has changed, the database has not.
    EXPECT_EQ(notices.last(), q("Заменено в поле «Левое выражение». Не забудьте «Сохранить»."));
    EXPECT_EQ(screen->leftField()->toPlainText(), QStringLiteral("СТР9ГР3"));
    // Counted before saving, because the outcome arrives later as one more notice. Without that
    // wait the database check could run before the save was decided and prove nothing.
    const int shown = int(notices.size());
    screen->save();
    ASSERT_TRUE(waitUntil([&] { return notices.size() > shown; }));
    // Read through a new repository, so the stored row is checked and not the editor's state.
    EXPECT_EQ(LocalFormControlsRepository(year->main()).loadSavedControlRecordById(target)->leftExpression,
              before.leftExpression);

    // The fix goes in, and «Сохранить» stores it.
    screen->leftField()->setPlainText(before.leftExpression);
    screen->resultButtons(q("Применить в редактор"))[0]->click();
    EXPECT_EQ(notices.last(), q("Применено полей: 1. Проверьте и нажмите «Сохранить»."));
    EXPECT_EQ(screen->relation(), QStringLiteral(">="));
    screen->save();
    ASSERT_TRUE(waitUntil([&] {
        return LocalFormControlsRepository(year->main()).loadSavedControlRecordById(target)->relation
               == QStringLiteral(">=");
    }));

    // The good proposal is stored as an AI control and the controls screen lists
    // it.
    const QList<QPushButton *> drafts = screen->resultButtons(q("Создать черновик"));
    // Both proposals get a button, but the one with a validator message is disabled, so it cannot
    // be stored from here.
    ASSERT_EQ(drafts.size(), 2);
    EXPECT_TRUE(drafts[0]->isEnabled());
    EXPECT_FALSE(drafts[1]->isEnabled());
    drafts[0]->click();
    ASSERT_TRUE(waitUntil([&] { return anyContains(notices, q("(тип ИИ). Обновите список, чтобы увидеть.")); }));
    saveShot(screen->window(), "road-applied");

    // A second view model loads the list afresh, so finding the proposal there shows that it was
    // stored and not merely held by the review screen.
    auto controls = std::make_shared<FormControlsViewModel>(screenServices.store, executor);
    controls->load();
    FormControlsScreen controlsScreen(controls, screenServices);
    controlsScreen.resize(1200, 800);
    controlsScreen.show();
    ASSERT_TRUE(waitUntil([&] {
        const FormControlsReady *s = controls->ready();
        // ready() gives null until the load finishes, so it is tested before use. The origin must
        // be ai, although toControlRecord() produces main: it changes on the way to storage.
        return s && std::any_of(s->controls.begin(), s->controls.end(), [](const ControlRecord &r) {
                   return r.comment == q("Предложено ИИ") && r.origin == FormControlOrigin::ai;
               });
    }));
    // The record being loaded does not prove it is visible, so the texts the list view would
    // display are searched as well.
    QAbstractItemModel *model = controlsScreen.denseList()->view()->model();
    bool listed = false;
    for (int row = 0; row < model->rowCount(); ++row)
        listed = listed || model->index(row, 0).data().toString().contains(q("Предложено ИИ"));
    EXPECT_TRUE(listed);
    saveShot(&controlsScreen, "road-controls");
    // Closed by hand because TearDown knows only the fixture's own list.
    controls->close();
}

TEST_F(ControlAiReviewScreenTest, CancelStopsAStreamingRun)
{
    open();
    // 400 pieces at 50 ms apart last about 20 seconds, so the run cannot end by itself before the
    // cancel.
    std::vector<std::string> slow(400, FakeChatServer::chunk(" "));
    server.script({{200, slow, 50}});
    screen->button(q("Запустить проверку"))->click();
    // Waits for the request to reach the server. The running flag alone would not show that there
    // is a stream to break off.
    ASSERT_TRUE(waitUntil([&] { return server.inFlight() == 1; }));
    QPushButton *cancel = screen->button(q("Отмена"));
    ASSERT_TRUE(cancel);
    // While a run is active the prompt and paste actions are blocked, but the answer so far can
    // still be opened.
    EXPECT_FALSE(screen->button(q("Показать промпт"))->isEnabled());
    EXPECT_FALSE(screen->button(q("Вставить ответ"))->isEnabled());
    EXPECT_TRUE(screen->button(q("Показать ответ"))->isEnabled());
    saveShot(screen->window(), "running");
    cancel->click();
    ASSERT_TRUE(waitUntil([&] { return !vm->state().running; }));
    EXPECT_EQ(screen->errorLabel()->text(), q("Запрос отменён."));
    EXPECT_TRUE(screen->button(q("Запустить проверку")));
    // The connection must be gone as well: a cancel that only reset the screen would leave the
    // server sending.
    EXPECT_TRUE(waitUntil([&] { return server.inFlight() == 0; }));
}

TEST_F(ControlAiReviewScreenTest, PromptAnswerAndPasteDialogs)
{
    // No control fits into one character, so each gets a batch of its own and the number of
    // batches equals n. With the AI disabled no server script is needed. Both are set before
    // open().
    session.config.maxUserCharsPerBatch = 1; // one control per batch
    session.config.enabled = false;
    open();
    const int n = int(listedIds().size());
    ASSERT_GE(n, 2);

    bool checked = false;
    whenDialogOpens([&](QDialog *d) {
        auto *dialog = static_cast<ControlAiPromptDialog *>(d);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Промпт (%1 пакетов)").arg(n));
        EXPECT_FALSE(dialog->previousButton()->isEnabled());
        EXPECT_EQ(dialog->batchChoice()->count(), n);
        EXPECT_TRUE(dialog->batchChoice()->itemText(0).startsWith(QStringLiteral("Пакет 1 из %1  (~").arg(n)));
        dialog->nextButton()->click();
        // The next button is disabled on the last batch, which ends the loop. Batches are counted
        // from 1, so the current one is then n.
        while (dialog->nextButton()->isEnabled())
            dialog->nextButton()->click();
        EXPECT_EQ(dialog->currentBatch(), n);
        // arg() replaces both %1 marks with the same number, for example "## Пакет 3 из 3" when n
        // is 3.
        EXPECT_TRUE(dialog->textField()->toPlainText().contains(QStringLiteral("## Пакет %1 из %1").arg(n)));
        dialog->copyAll();
        EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(
            QStringLiteral("Последовательных запросов к модели: %1").arg(n)));
        saveShot(dialog, "prompt-dialog");
        checked = true;
        dialog->accept();
    });
    screen->showPrompt();
    // The prompt is built in the background, so the dialog may open after showPrompt() has
    // returned.
    ASSERT_TRUE(waitUntil([&] { return checked; }));
    EXPECT_EQ(notices.last(), QStringLiteral("Скопированы все %1 пакетов.").arg(n));

    // With the AI off a run only prepares; the answer shows the text about it.
    screen->button(q("Запустить проверку"))->click();
    // A disabled run yields no result to wait for; the batch summary is the sign that preparation
    // is done.
    ASSERT_TRUE(waitUntil([&] { return !vm->state().running && vm->state().batchSummary; }));
    EXPECT_TRUE(anyContains(screen->resultTexts(), q("(ИИ отключён: собран только текст запроса")));
    QString shownAnswer;
    whenDialogOpens([&](QDialog *d) {
        shownAnswer = static_cast<ControlAiAnswerDialog *>(d)->textField()->toPlainText();
        d->accept();
    });
    // Returns after the dialog has closed, so the captured text can be checked directly.
    screen->showAnswer();
    EXPECT_EQ(shownAnswer, ControlAiReviewViewModel::kDisabledText);

    // A pasted answer: no JSON keeps the dialog open with the error; a fenced one
    // parses.
    QGuiApplication::clipboard()->setText(QStringLiteral("```json\n{\"controls\":[{\"control_id\":1,\"verdict\":"
                                                         "\"invalid_semantics\",\"rationale\":\"r\"}]}\n```"));
    QString error;
    whenDialogOpens([&](QDialog *d) {
        auto *dialog = static_cast<ControlAiPasteDialog *>(d);
        dialog->textField()->setPlainText(q("просто слова"));
        dialog->parse();
        // Copied here because the dialog is gone by the time the test compares it.
        error = dialog->errorLabel()->text();
        EXPECT_TRUE(dialog->isVisible());
        // Taking the clipboard replaces the text and clears the old error. The second parse
        // succeeds and closes the dialog, which lets pasteAnswer() return.
        dialog->takeClipboard();
        EXPECT_TRUE(dialog->errorLabel()->text().isEmpty());
        dialog->parse();
    });
    screen->pasteAnswer();
    EXPECT_EQ(error, q("LLM: в ответе не найден JSON-объект"));
    EXPECT_EQ(notices.last(), q("Ответ разобран: 1 контрол(ей)."));
    EXPECT_TRUE(anyContains(screen->resultTexts(), q("invalidSemantics: r")));
    // Pasted proposals are checked against the context of the last run.
    EXPECT_TRUE(vm->state().validationCtx);
}

TEST_F(ControlAiReviewScreenTest, MethodologyPickerInFullModeOnly)
{
    // The document is written before open(), so it is already there when the screen lists the
    // year's folder. The name has two dots on purpose: the label drops .md and keeps .v2.
    const QString folder = MethodologyStorage(session.applicationRoot).ensureYearDirectory(2025);
    QFile doc(folder + QStringLiteral("/Указания по форме 11.v2.md"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.write("# Указания\n");
    doc.close();
    open();
    // The picker is rebuilt when what it shows changes: look its row up each time.
    const auto nameLabel = [&]() -> QLabel * {
        for (QLabel *l : screen->findChildren<QLabel *>())
            if (l->isVisible() && l->text() == q("Указания по форме 11.v2"))
                return l;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return nameLabel() != nullptr; }));
    click(nameLabel());
    ASSERT_TRUE(waitUntil([&] { return vm->state().selectedMethodologyPaths.size() == 1; }));
    // The mode is set on the view model and the picker checked without waiting, so the screen has
    // to follow within the call.
    vm->setMode(ControlAiReviewPromptMode::expressionSemantics);
    EXPECT_FALSE(nameLabel()) << "no methodology in the short mode";
    vm->setMode(ControlAiReviewPromptMode::full);
    EXPECT_TRUE(nameLabel());
    EXPECT_EQ(vm->state().selectedMethodologyPaths.size(), 1) << "the selection survives the mode switch";
    // «Открыть конвертацию» opens the conversion and reloads the list when it closes.
    QPushButton *convert = nullptr;
    // Searched by text among the visible buttons, since an invisible one could carry the same
    // caption.
    for (QPushButton *b : screen->findChildren<QPushButton *>())
        if (b->text() == q("Открыть конвертацию") && b->isVisible())
            convert = b;
    ASSERT_TRUE(convert);
    // The fixture's navigation callback returns at once, so this also runs the code for coming
    // back from the conversion.
    convert->click();
    EXPECT_EQ(pushed, QStringList{QStringLiteral("/methodology-conversion")});
}

// The target and the prompt mode are radio columns rebuilt when their
// choice moves, which a click on one of their rows does: the clicked row
// lives on until its click is over.
TEST_F(ControlAiReviewScreenTest, TargetAndModeRowsSurviveTheirOwnClicks)
{
    open();
    const auto [target, modes] = choiceColumns();
    ASSERT_TRUE(target && modes);

    // A QPointer turns null when its widget is destroyed. A plain pointer could not show that the
    // row was deleted during the click.
    QPointer<QWidget> row = target->rowWidget(1);
    QTest::mouseClick(row.data(), Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    EXPECT_TRUE(row) << "the target's row went inside its own click";
    EXPECT_TRUE(vm->state().onlyMarked);

    row = modes->rowWidget(0);
    QTest::mouseClick(row.data(), Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    EXPECT_TRUE(row) << "the mode's row went inside its own click";
    EXPECT_EQ(vm->state().mode, ControlAiReviewPromptMode::expressionSemantics);
}

// While a review runs the target and mode choices ignore clicks but are
// drawn as usual, not greyed out.
TEST_F(ControlAiReviewScreenTest, BusyChoicesIgnoreClicksWithoutGreyingOut)
{
    open();
    const auto [target, modes] = choiceColumns();
    ASSERT_TRUE(target && modes);
    // Remembered before the run, so the checks below do not depend on which mode is the default.
    const ControlAiReviewPromptMode mode = vm->state().mode;
    const std::optional<int> chosenMode = modes->chosen();
    ASSERT_TRUE(chosenMode);

    std::vector<std::string> slow(400, FakeChatServer::chunk(" "));
    // A stream of about 20 seconds keeps the screen busy during both clicks.
    server.script({{200, slow, 50}});
    screen->button(q("Запустить проверку"))->click();
    ASSERT_TRUE(waitUntil([&] { return server.inFlight() == 1; }));
    ASSERT_TRUE(vm->state().running);

    const struct {
        OrvantaCompactRadioColumnBase *column;
        int row;
        const char *name;
    } cases[] = {{target, 1, "target"}, {modes, (*chosenMode + 1) % 3, "mode"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *row = c.column->rowWidget(c.row);
        EXPECT_TRUE(c.column->isEnabled());
        EXPECT_TRUE(row->isEnabled()) << "a busy choice is not greyed out";
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    }
    // The view model and the columns are checked separately: a click could move the drawn mark
    // without changing the state, or the other way round.
    EXPECT_FALSE(vm->state().onlyMarked);
    EXPECT_EQ(vm->state().mode, mode);
    EXPECT_EQ(target->chosen(), 0);
    EXPECT_EQ(modes->chosen(), chosenMode);

    // Ends the slow stream so that it does not run on into the teardown.
    screen->button(q("Отмена"))->click();
    ASSERT_TRUE(waitUntil([&] { return !vm->state().running; }));
    EXPECT_TRUE(waitUntil([&] { return server.inFlight() == 0; }));
}

// Under the program's font, sized in pixels, the prompt dialog's title is
// larger and its size note smaller than the prompt text: both used to be
// scaled from a point size such a font does not have, which left them as
// large as the text and warned on every opening.
TEST(ControlAiPromptDialogTest, TitleLargerAndSizeNoteSmallerThanTheText)
{
    // Created before the first dialog so that warnings from its construction are collected too.
    // They are checked once, after both dialogs.
    const ProgramFontWarnings fonts(appTheme().baseFont);

    // QFontInfo reports the size in pixels actually used, whether the font was set in points or in
    // pixels, so the sizes can be compared.
    const auto pixels = [](const QWidget *w) { return QFontInfo(w->font()).pixelSize(); };
    const QString message(4900, QLatin1Char('x'));
    // One batch and several are both tried, as the dialog's title and size note differ between
    // them. For a single message of 4900 characters the note reads 4.9 thousand.
    for (const QStringList &batches : {QStringList{message}, QStringList{message, message, message}}) {
        ControlAiPromptDialog dialog(QStringLiteral("system"), batches);
        dialog.show();
        SCOPED_TRACE(dialog.windowTitle().toStdString());
        if (batches.size() == 1) {
            EXPECT_EQ(dialog.sizeLabel()->text(), q("~4.9 тыс. симв."));
        }
        const int text = pixels(dialog.textField());
        EXPECT_GT(pixels(dialog.titleLabel()), text);
        EXPECT_LT(pixels(dialog.sizeLabel()), text);
        EXPECT_GT(pixels(dialog.titleLabel()), pixels(&dialog)) << "the title stands out from the dialog's text";
    }
    EXPECT_TRUE(fonts.warnings().isEmpty()) << fonts.warnings().join(QLatin1Char('\n')).toStdString();
}

// Plain arithmetic on a height and a Split; the screen is not opened.
TEST_F(ControlAiReviewScreenTest, PaneHeights)
{
    using P = ControlAiReviewPanes;
    P::Split split;
    // Too little room: the three minimums in proportion.
    EXPECT_EQ(P::compute(300, split), (P::Heights{94, 131, 75}));
    // With next to no height each pane gets the value-initialised size instead of a negative one.
    EXPECT_EQ(P::compute(8, split), (P::Heights{}));
    // Automatic: the top pane follows the actions column, up to H − 220.
    split.actionsHeight = 420;
    P::Heights h = P::compute(800, split);
    // 420 is below the limit of 800 − 220 = 580, so the actions column is followed exactly. The
    // three panes must fill the height without a gap, and the editor keeps at least 140.
    EXPECT_EQ(h.top, 420);
    EXPECT_EQ(h.top + h.editor + h.result, 800);
    EXPECT_GE(h.editor, 140);
    // An oversized column is cut to 580, which leaves 220 for the editor and the result pane
    // together.
    split.actionsHeight = 5000;
    EXPECT_EQ(P::compute(800, split).top, 580);
    // The lower handle keeps the split automatic; the upper one makes it manual.
    split.actionsHeight = 300;
    h = P::compute(800, split);
    // Dragging returns a new Split and leaves the old one as it was, so both drags start from the
    // same heights.
    P::Split lower = P::dragLower(800, split, h, 40);
    EXPECT_FALSE(lower.manual);
    P::Split upper = P::dragUpper(800, split, h, -50);
    EXPECT_TRUE(upper.manual);
    const P::Heights after = P::compute(800, upper);
    // Moving the upper handle up by 50 shortens the top pane by 50. The result pane is unchanged,
    // so the freed height goes to the editor.
    EXPECT_EQ(after.top, h.top - 50);
    EXPECT_EQ(after.result, h.result) << "the result pane keeps its height";
}

} // namespace
