/*
 * Drives the AI review of form controls from the outside: a real controls list and real databases
 * from a fixture year go in, and a fake chat server on the local machine plays the model. A
 * typical test adjusts the fixture's session, calls open() to load the list and build the view
 * model, scripts the server, runs, and then reads the view model's state. Work goes through one
 * shared serial executor, so the tests wait for a condition on the state rather than for a return
 * value. The remaining tests call the static helpers directly, with no server traffic: prompt
 * preparation, selection, budgets, field edits.
 */
#include "features/ai_review/presentation/control_ai_review_view_model.h"

#include "core/async/serial_executor.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "features/form_controls/presentation/form_controls_view_model.h"
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "features/methodology_documents/data/methodology_storage.h"
#include "support/fake_chat_server.h"
#include "support/fixture_year.h"
#include "support/signal_wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString q(const char *s) { return QString::fromUtf8(s); }

// Builds a model answer with exactly one control review. Verdict and rationale are pasted in
// without JSON escaping, so callers must pass text free of quotes and backslashes.
std::string answerFor(qint64 id, const char *verdict, const char *rationale)
{
    return "{\"controls\":[{\"control_id\":" + std::to_string(id) + ",\"verdict\":\"" + verdict
        + "\",\"rationale\":\"" + rationale + "\"}]}";
}

// Creates missing parent folders first, because QFile does not. The file is flushed and closed
// when f goes out of scope, so the caller can read it at once. A failed ASSERT leaves this
// function alone, and the calling test carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The review over the standard fixture year, its controls list loaded, the
// chat endpoint a fake HTTPS server on 127.0.0.1.
class ControlAiReviewViewModelTest : public ::testing::Test {
public:
    // Builds everything anew, because EndStatesBeforeAnyRequest calls it once more for each of its
    // cases. The temporary folder, the server and the round counter are kept from case to case.
    void SetUp() override
    {
        // The environment belongs to the whole process, so TearDown() removes the variable again
        // to keep it out of later tests.
        qputenv("ORVANTA_CONTROL_AI_API_KEY", "test-key");
        noSession = false;
        failPreparation = false;
        session = ControlAiReviewSession();
        services = ControlAiReviewServices();
        // The old year is destroyed before the next is created. With emplace alone, the new
        // fixture would be built while the old one was still open.
        year.reset();
        // Each round gets its own folder: the first SetUp() of a test uses year1, the next year2,
        // so no case sees rows stored by an earlier one.
        year.emplace(FixtureYear::create(dir.filePath(QStringLiteral("year%1").arg(++round))));
        executor = std::make_shared<SerialExecutor>();
        // The factories below keep these plain pointers, so they are valid only as long as the
        // year holds this fixture. SetUp() replaces the services together with the year.
        LocalDatabase *main = &year->main();
        LocalDatabase *data = &year->userData();
        session.year = 2025;
        session.applicationRoot = dir.filePath(QStringLiteral("root"));
        session.config.enabled = true;
        session.config.chatCompletionsUrl = server.url();
        session.config.model = QStringLiteral("m");
        session.config.caFile = server.caFile();
        session.config.retryBackoffMs = 10;
        // With no retries, one scripted failure is enough to end a run.
        session.config.maxRetries = 0;
        session.config.timeoutSeconds = 20;
        services.executor = executor;
        services.controls = [main] { return std::make_shared<LocalFormControlsRepository>(*main); };
        // The flag is read when the builder is requested, not here, so a case can switch the
        // failure on after SetUp() has finished.
        services.promptBuilder = [this, main] {
            if (failPreparation)
                throw AppError::state(q("Справочник таблиц недоступен"));
            return std::make_shared<ControlAiPromptBuilder>(*main);
        };
        services.layouts = [main, data] { return std::make_shared<LocalFormDataEntryRepository>(*main, *data); };
        const QString root = session.applicationRoot;
        services.methodology = [root] { return std::make_shared<MethodologyStorage>(root); };
        // Hands out a copy of the session as it stands at the moment of the call. Changes a test
        // makes to the session after SetUp() therefore still reach the view model.
        services.session = [this]() -> std::optional<ControlAiReviewSession> {
            if (noSession)
                return std::nullopt;
            return session;
        };
        services.programVersion = QStringLiteral("1.2.3+45");
    }
    // The order matters: both view models are closed and released first, then the executor is
    // drained while the year's databases still exist, so queued jobs do not run against destroyed
    // ones.
    void TearDown() override
    {
        // Both pointers are null when a test has not called open(), as in the first pass of the
        // loop in EndStatesBeforeAnyRequest.
        if (vm)
            vm->close();
        if (list)
            list->close();
        vm.reset();
        list.reset();
        progressSeen.clear();
        executor->drain();
        qunsetenv("ORVANTA_CONTROL_AI_API_KEY");
        qunsetenv("XDG_CONFIG_HOME");
    }

    // Loads the list to a non-empty state before building the review on top of it. Tests change
    // the session before this call when the change should affect the run.
    void open()
    {
        list = std::make_shared<FormControlsViewModel>(services.controls, executor);
        list->load();
        ASSERT_TRUE(waitFor([&] { return list->ready() && !list->ready()->controls.isEmpty(); }));
        vm = std::make_unique<ControlAiReviewViewModel>(list, services);
        // Progress text is empty again by the end of a run, so each non-empty value is recorded as
        // it passes. The same text may appear several times. The connection ends with the view
        // model that sends the signal.
        QObject::connect(vm.get(), &ControlAiReviewViewModel::stateChanged, [this] {
            if (!vm->state().progressText.isEmpty())
                progressSeen.append(vm->state().progressText);
        });
    }
    // Needs a list that is ready and holds saved controls only: both ready() and each id are
    // dereferenced without a check.
    QList<qint64> listedIds() const
    {
        QList<qint64> ids;
        for (const ControlRecord &r : list->ready()->controls)
            ids.append(*r.id);
        return ids;
    }
    // The wait ends as soon as running is false, so it relies on run() having raised that flag, or
    // having finished, by the time it returns.
    void runToEnd()
    {
        vm->run();
        ASSERT_TRUE(waitFor([&] { return !vm->state().running; }));
    }
    // One control per batch: the budget is smaller than any control.
    void oneControlPerBatch() { session.config.maxUserCharsPerBatch = 1; }

    // Declared first and so destroyed last, after the year whose files lie inside it.
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    std::shared_ptr<SerialExecutor> executor;
    // Lives through all rounds of one test, so the bodies it has recorded add up over the cases.
    FakeChatServer server;
    ControlAiReviewSession session;
    ControlAiReviewServices services;
    std::shared_ptr<FormControlsViewModel> list;
    std::unique_ptr<ControlAiReviewViewModel> vm;
    QStringList progressSeen;
    bool noSession = false;
    int round = 0;
    bool failPreparation = false;
};

TEST_F(ControlAiReviewViewModelTest, BatchesRunInOrderAndTheirAnswersAreMerged)
{
    oneControlPerBatch();
    open();
    const QList<qint64> ids = listedIds();
    ASSERT_EQ(ids.size(), 2);
    // The third value of a reply is the pause between streamed pieces in milliseconds: 5 here, 50
    // in the cancel test.
    server.script({{200, FakeChatServer::streamed(answerFor(ids[0], "ok", "первый"), 7), 5},
                   {200, FakeChatServer::streamed(answerFor(ids[1], "suspicious", "второй"), 3)}});
    runToEnd();
    const ControlAiReviewState &s = vm->state();
    // The text after << is evaluated only if the check fails, that is, when the error exists, so
    // the dereference is fine on success.
    EXPECT_FALSE(s.error) << s.error->toStdString();
    ASSERT_TRUE(s.result);
    ASSERT_EQ(s.result->controls.size(), 2);
    EXPECT_EQ(s.result->controls[0].controlId, ids[0]);
    EXPECT_EQ(s.result->controls[1].verdict, ControlAiVerdict::suspicious);
    EXPECT_EQ(s.rawAnswer, s.result->content);
    ASSERT_TRUE(s.batchSummary);
    EXPECT_TRUE(s.batchSummary->startsWith(q("2 запроса (~"))) << s.batchSummary->toStdString();
    EXPECT_TRUE(s.validationCtx);
    // Progress and cancel token belong to a run in flight and must be gone once it ends, while the
    // context and the summary stay.
    EXPECT_TRUE(s.progressText.isEmpty());
    EXPECT_FALSE(s.cancelToken);
    EXPECT_TRUE(progressSeen.contains(q("Подготовка…")));
    EXPECT_TRUE(progressSeen.contains(q("Пакет 2 из 2: запрос к модели…")));
    EXPECT_TRUE(progressSeen.contains(q("Генерация ответа (поток)…")));

    const auto bodies = server.bodies();
    ASSERT_EQ(bodies.size(), 2u);
    const QString first = QString::fromStdString(bodies[0]);
    EXPECT_TRUE(first.contains(q("## Пакет 1 из 2")));
    EXPECT_TRUE(QString::fromStdString(bodies[1]).contains(q("## Пакет 2 из 2")));
    EXPECT_TRUE(first.contains(q("Версия приложения: 1.2.3+45")));
    EXPECT_EQ(server.authorization(), "Bearer test-key");
}

// Covers the ways a run can end without contacting the server. Missing settings, a missing key and
// a disabled AI are reported after preparation, so the context and summary are already set;
// without a session, or when preparation throws, they are not.
TEST_F(ControlAiReviewViewModelTest, EndStatesBeforeAnyRequest)
{
    struct Case {
        const char *name;
        // Applied after SetUp() and before open(), so it overrides the fixture's defaults for this
        // case.
        std::function<void(ControlAiReviewViewModelTest &)> setUp;
        std::optional<QString> error;
        QString raw;
        bool prepared; // the validation context and batch summary are set
    };
    const QList<Case> cases = {
        {"no session", [](auto &t) { t.noSession = true; }, q("Нет сессии"), {}, false},
        {"ai off", [](auto &t) { t.session.config.enabled = false; }, std::nullopt,
         ControlAiReviewViewModel::kDisabledText, true},
        {"no model", [](auto &t) { t.session.config.model = QStringLiteral("  "); },
         q("Не заданы controlAi.chatCompletionsUrl или controlAi.model."), {}, true},
        {"no url", [](auto &t) { t.session.config.chatCompletionsUrl.clear(); },
         q("Не заданы controlAi.chatCompletionsUrl или controlAi.model."), {}, true},
        {"no key", [](auto &) { qunsetenv("ORVANTA_CONTROL_AI_API_KEY"); },
         q("Нет API-ключа: задайте ORVANTA_CONTROL_AI_API_KEY или controlAi.apiKeyFile в orvanta.config.json."), {},
         true},
        {"preparation fails", [](auto &t) { t.failPreparation = true; }, q("Справочник таблиц недоступен"), {},
         false},
        // A relative key file is looked for in the user's configuration
        // folder, which the text names; an absolute one by its own path.
        {"relative key file missing",
         [](auto &t) {
             // Without the variable the key has to come from the file, which is the path this case
             // is about.
             qunsetenv("ORVANTA_CONTROL_AI_API_KEY");
             // Points the user configuration at a folder inside the temporary one, so the expected
             // message is the same on any machine. TearDown() removes the variable.
             qputenv("XDG_CONFIG_HOME", QFile::encodeName(t.dir.filePath(QStringLiteral("config"))));
             // The spaces are deliberate: the expected message shows the name trimmed, as
             // chat.key.
             t.session.config.apiKeyFile = QStringLiteral(" chat.key ");
         },
         q("Нет API-ключа: задайте ORVANTA_CONTROL_AI_API_KEY или controlAi.apiKeyFile в orvanta.config.json. "
           "Файл ключа «chat.key» не найден в папке %1/config/orvanta (относительный путь controlAi.apiKeyFile "
           "отсчитывается от неё).")
             .arg(dir.path()),
         {}, true},
        {"absolute key file missing",
         [](auto &t) {
             qunsetenv("ORVANTA_CONTROL_AI_API_KEY");
             t.session.config.apiKeyFile = t.dir.filePath(QStringLiteral("keys/chat.key"));
         },
         q("Нет API-ключа: задайте ORVANTA_CONTROL_AI_API_KEY или controlAi.apiKeyFile в orvanta.config.json. "
           "Файл ключа %1/keys/chat.key не найден.")
             .arg(dir.path()),
         {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp() once, so each pass first takes down the
        // previous state. The framework's own final TearDown() then cleans up after the last case.
        TearDown();
        SetUp();
        c.setUp(*this);
        open();
        runToEnd();
        const ControlAiReviewState &s = vm->state();
        EXPECT_EQ(s.error, c.error);
        EXPECT_EQ(s.rawAnswer, c.raw);
        EXPECT_FALSE(s.result);
        EXPECT_FALSE(s.running);
        EXPECT_TRUE(s.progressText.isEmpty());
        EXPECT_EQ(s.validationCtx.has_value(), c.prepared);
        EXPECT_EQ(s.batchSummary.has_value(), c.prepared);
        // The server outlives the cases, so this also holds for all cases before the current one.
        EXPECT_TRUE(server.bodies().empty());
    }
}

// Cancelling must keep the verdicts already received: the run ends with both an error text and a
// partial result.
TEST_F(ControlAiReviewViewModelTest, CancelDuringTheSecondBatchKeepsTheFirstBatchVerdicts)
{
    oneControlPerBatch();
    open();
    const QList<qint64> ids = listedIds();
    // The second answer streams slowly: 400 pieces 50 ms apart.
    std::vector<std::string> slow(400, FakeChatServer::chunk(" "));
    // 400 pieces at 50 ms make about 20 seconds of streaming, so the second answer is still
    // arriving when the cancel is issued.
    server.script({{200, FakeChatServer::streamed(answerFor(ids[0], "invalid_semantics", "x"))}, {200, slow, 50}});
    vm->run();
    // Two recorded bodies with one request open mean that the first batch has been answered and
    // the second is under way.
    ASSERT_TRUE(waitFor([&] { return server.bodies().size() == 2 && server.inFlight() == 1; }));
    ASSERT_TRUE(vm->canCancel());
    vm->cancel();
    // cancel() announces itself at once, but the run stops later, hence the separate wait for
    // running to fall.
    EXPECT_EQ(vm->state().progressText, q("Отмена…"));
    ASSERT_TRUE(waitFor([&] { return !vm->state().running; }));
    const ControlAiReviewState &s = vm->state();
    EXPECT_EQ(s.error, q("Запрос отменён."));
    ASSERT_TRUE(s.result);
    ASSERT_EQ(s.result->controls.size(), 1);
    EXPECT_EQ(s.result->controls[0].verdict, ControlAiVerdict::invalidSemantics);
    // The stream is closed, not read to its end.
    EXPECT_TRUE(waitFor([&] { return server.inFlight() == 0; }));
}

TEST_F(ControlAiReviewViewModelTest, FailedRequestEndsWithItsTextAndNoResult)
{
    open();
    // With the default budget both fixture controls fit into one request, so a single reply covers
    // the run.
    server.script({{500, {"{\"error\":\"down\"}"}, 0, "application/json"}});
    runToEnd();
    ASSERT_TRUE(vm->state().error);
    EXPECT_TRUE(vm->state().error->contains(q("500"))) << vm->state().error->toStdString();
    EXPECT_FALSE(vm->state().result);
    // The error text is shown to the user and must not carry the API key.
    EXPECT_FALSE(vm->state().error->contains(q("test-key")));

    // A malformed answer fails the same way.
    server.script({{200, FakeChatServer::streamed("no json here")}});
    // The same view model is run again after a failure; no reopening is needed.
    runToEnd();
    EXPECT_TRUE(vm->state().error);
    EXPECT_FALSE(vm->state().result);
}

TEST_F(ControlAiReviewViewModelTest, PromptWorkByModeAndSelection)
{
    open();
    const ControlAiReviewSession s = session;
    LocalFormControlsRepository controls(year->main());
    ControlAiPromptBuilder builder(year->main());
    LocalFormDataEntryRepository layouts(year->main(), year->userData());
    const QString docs = dir.filePath(QStringLiteral("docs"));
    writeFile(docs + QStringLiteral("/b.md"), "  Текст Б  \n");
    writeFile(docs + QStringLiteral("/a.v2.md"), "Текст А");
    writeFile(docs + QStringLiteral("/blank.md"), "\n   \n");
    // Texts are joined in the order given, not by name. Blank and missing files are skipped
    // without an error, and the heading drops only the last suffix, so a.v2.md becomes a.v2.
    const QStringList paths{docs + QStringLiteral("/b.md"), docs + QStringLiteral("/blank.md"),
                            docs + QStringLiteral("/a.v2.md"), docs + QStringLiteral("/missing.md")};
    EXPECT_EQ(ControlAiReviewViewModel::loadSelectedMethodologyText(paths),
              q("### Методичка: b\n\nТекст Б\n\n---\n\n### Методичка: a.v2\n\nТекст А"));

    const ControlAiBatch items = ControlAiReviewViewModel::selectedItems(*list->ready(), false);
    // The empty string stands in the place of the program version, and the prompt shows it as a
    // dash.
    const ControlAiPromptWork full = ControlAiReviewViewModel::preparePromptWork(
        items, ControlAiReviewPromptMode::full, s, QString(), paths, controls, builder, layouts);
    ASSERT_FALSE(full.errorMessage);
    ASSERT_EQ(full.userBatches.size(), 1);
    EXPECT_TRUE(full.userBatches[0].contains(q("### Методичка: b")));
    EXPECT_TRUE(full.userBatches[0].contains(q("Версия приложения: —")));
    EXPECT_TRUE(full.userBatches[0].contains(q("## Пакет 1 из 1")));
    EXPECT_EQ(full.userBatches[0].count(q("## Контроль id=")), items.size());

    const ControlAiPromptWork terse = ControlAiReviewViewModel::preparePromptWork(
        items, ControlAiReviewPromptMode::expressionSemantics, s, QString(), paths, controls, builder, layouts);
    // This mode leaves the methodology out even though the same paths are passed in.
    EXPECT_FALSE(terse.userBatches[0].contains(q("### Методичка:")));

    // No controls: one request asking only for new controls.
    const ControlAiPromptWork none = ControlAiReviewViewModel::preparePromptWork(
        {}, ControlAiReviewPromptMode::coverageGaps, s, QString(), {}, controls, builder, layouts);
    // An empty selection still yields one request rather than none, and it has no batch heading.
    ASSERT_EQ(none.userBatches.size(), 1);
    EXPECT_TRUE(none.userBatches[0].contains(q("## Контроли не выбраны\nЗапрос без конкретных контролей: предложи "
                                               "только новые контроли (`suggested_new_controls`)")));
    EXPECT_FALSE(none.userBatches[0].contains(q("## Пакет")));
}

// Checks which rows a review takes and which kind each is given. The flag asks for marked rows
// only, and it falls back to the whole list when nothing is marked.
TEST_F(ControlAiReviewViewModelTest, ItemsOfAReview)
{
    FormControlsReady ready;
    ready.kind = FormControlKind::interTable;
    // Row 6 alone gets a table name. The difference matters further down, where the kind is
    // derived from which names a row has.
    for (qint64 id : {5, 6, 7}) {
        ControlRecord r;
        r.id = id;
        r.formName = QStringLiteral("Ф11");
        if (id == 6)
            r.tableName = QStringLiteral("(1000)");
        ready.controls.append(r);
    }
    ready.controls.append(ControlRecord()); // an unsaved draft
    const auto ids = [](const ControlAiBatch &b) {
        QList<std::optional<qint64>> out;
        for (const auto &i : b)
            out.append(i.second.id);
        return out;
    };
    EXPECT_EQ(ControlAiReviewViewModel::selectedItems(ready, true).size(), 4) << "no mark: everything listed";
    ready.markedForDeleteIds = {7, 5};
    // The marks are written as 7, 5, yet the items come back as 5, 7, in list order. The draft has
    // no id and so cannot be marked.
    EXPECT_EQ(ids(ControlAiReviewViewModel::selectedItems(ready, true)),
              (QList<std::optional<qint64>>{5, 7}));
    // Without the flag the marks are ignored and all four rows are taken.
    EXPECT_EQ(ControlAiReviewViewModel::selectedItems(ready, false).size(), 4);
    EXPECT_EQ(ControlAiReviewViewModel::selectedItems(ready, false)[1].first, FormControlKind::interTable);
    // A comment search across all kinds can list mixed rows, so the list's own kind no longer
    // applies. It is worked out per row: form and table give intraTable (row 6), a form alone
    // interTable (row 5), neither interForm (the draft).
    ready.commentSearchEverywhere = true;
    ready.commentSubstring = QStringLiteral(" коек ");
    const ControlAiBatch everywhere = ControlAiReviewViewModel::selectedItems(ready, false);
    EXPECT_EQ(everywhere[1].first, FormControlKind::intraTable);
    EXPECT_EQ(everywhere[0].first, FormControlKind::interTable);
    EXPECT_EQ(everywhere[3].first, FormControlKind::interForm);
}

TEST_F(ControlAiReviewViewModelTest, BudgetsAndSummaries)
{
    using M = ControlAiReviewPromptMode;
    // Expression semantics triples the budget up to a ceiling of 120000: 28000 gives 84000, but
    // 50000 would give 150000 and is cut. Coverage gaps takes one and a half times, 50000 giving
    // 75000. Full mode uses the value as it is, and zero falls back to 28000.
    EXPECT_EQ(ControlAiReviewViewModel::effectiveBatchChars(M::expressionSemantics, 28000), 84000);
    EXPECT_EQ(ControlAiReviewViewModel::effectiveBatchChars(M::coverageGaps, 28000), 42000);
    EXPECT_EQ(ControlAiReviewViewModel::effectiveBatchChars(M::full, 28000), 28000);
    EXPECT_EQ(ControlAiReviewViewModel::effectiveBatchChars(M::expressionSemantics, 50000), 120000);
    EXPECT_EQ(ControlAiReviewViewModel::effectiveBatchChars(M::coverageGaps, 50000), 75000);
    EXPECT_EQ(ControlAiReviewViewModel::effectiveBatchChars(M::full, 0), 28000);
    // The lengths are summed and shown in thousands with one decimal: 30000 + 12345 = 42345, shown
    // as 42.3. The word for a total appears only with more than one request.
    EXPECT_EQ(ControlAiReviewViewModel::batchSummaryText({QString(30000, QLatin1Char('x')),
                                                          QString(12345, QLatin1Char('y'))}),
              q("2 запроса (~42.3 тыс. симв. суммарно)"));
    EXPECT_EQ(ControlAiReviewViewModel::batchSummaryText({QString(28000, QLatin1Char('x'))}),
              q("1 запрос (~28.0 тыс. симв.)"));
}

TEST_F(ControlAiReviewViewModelTest, KindAndOriginOfAResultRow)
{
    using VM = ControlAiReviewViewModel;
    // Case and surrounding spaces are ignored. A value that is not recognised, such as the Russian
    // word below, gives intraTable instead of an error.
    EXPECT_EQ(VM::kindFromAiString(QStringLiteral("  INTERFORM ")), FormControlKind::interForm);
    EXPECT_EQ(VM::kindFromAiString(QStringLiteral("interTable")), FormControlKind::interTable);
    EXPECT_EQ(VM::kindFromAiString(QStringLiteral("межформенный")), FormControlKind::intraTable);
    ControlRecord listed;
    listed.id = 9;
    listed.origin = FormControlOrigin::msk;
    ControlAiControlReview review;
    // The origin is looked up by id among the listed controls; a review without an id, or with one
    // not in the list, counts as main.
    EXPECT_EQ(VM::originForReview(review, {listed}), FormControlOrigin::main) << "no id";
    review.controlId = 9;
    EXPECT_EQ(VM::originForReview(review, {listed}), FormControlOrigin::msk);
    review.controlId = 10;
    EXPECT_EQ(VM::originForReview(review, {listed}), FormControlOrigin::main) << "not listed";
}

// Suggestions change the editor fields in place, and only if the review's id equals the id of the
// control being edited. Each refusal has its own message and leaves the fields as they were.
TEST_F(ControlAiReviewViewModelTest, SuggestionsGoIntoTheEditorFields)
{
    ControlAiControlReview review;
    review.controlId = 4;
    // The side is written with capitals and spaces on purpose: it has to be read as left.
    ControlAiFieldReplacement rep{QStringLiteral(" Left "), QStringLiteral("ГР3"), QStringLiteral("ГР4"), {}};
    struct Case {
        const char *name;
        std::optional<qint64> reviewId;
        std::optional<qint64> editing;
        ControlAiFieldReplacement replacement;
        QString message;
        QString left;
    };
    // The fragment ГР3 occurs twice, which shows that one replacement changes the first occurrence
    // and leaves the second.
    const QString start = QStringLiteral("СТР1ГР3+СТР2ГР3");
    const QList<Case> cases = {
        {"no id", std::nullopt, 4, rep, q("У контроля нет id — нечего фокусировать."), start},
        {"other row", 4, 5, rep,
         q("Сначала кликните по строке результата, чтобы открыть контроль в редакторе."), start},
        {"first occurrence", 4, 4, rep, q("Заменено в поле «Левое выражение». Не забудьте «Сохранить»."),
         QStringLiteral("СТР1ГР4+СТР2ГР3")},
        {"bad side", 4, 4, {QStringLiteral("top"), QStringLiteral("ГР3"), QStringLiteral("ГР4"), {}},
         q("В предложении нет side=left/right."), start},
        {"incomplete", 4, 4, {QStringLiteral("left"), QStringLiteral(" "), QStringLiteral("ГР4"), {}},
         q("Предложение неполное (from/to)."), start},
        {"not found", 4, 4, {QStringLiteral("left"), QStringLiteral("ГР9"), QStringLiteral("ГР4"), {}},
         q("Фрагмент «ГР9» не найден в текущем тексте поля."), start},
        {"no change", 4, 4, {QStringLiteral("left"), QStringLiteral("ГР3"), QStringLiteral("ГР3"), {}},
         q("Замена не изменила текст."), start},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControlAiControlReview r = review;
        r.controlId = c.reviewId;
        // Fresh fields for each case, because a successful replacement writes into them.
        ControlAiEditorFields fields{start, QStringLiteral("СТР3ГР3"), {}, QStringLiteral("=")};
        const ControlAiApplyOutcome o =
            ControlAiReviewViewModel::applyFieldReplacement(r, c.replacement, c.editing, fields);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(fields.left, c.left);
        EXPECT_EQ(fields.right, QStringLiteral("СТР3ГР3"));
    }

    ControlAiSuggestedFix fix;
    // Equal to the current left side once trimmed, so it does not count as a change. That leaves
    // cycl as the one field applied, hence the count of 1.
    fix.leftExpression = QStringLiteral(" СТР1ГР3 ");
    fix.relation = QStringLiteral("≥"); // not one of the six: ignored
    fix.cycl = QStringLiteral("ГР3-5");
    ControlAiEditorFields fields{QStringLiteral("СТР1ГР3"), QStringLiteral("СТР2ГР3"), {}, QStringLiteral("=")};
    ControlAiApplyOutcome o = ControlAiReviewViewModel::applySuggestedFix(review, fix, 4, fields);
    EXPECT_EQ(o.count, 1);
    EXPECT_EQ(o.message, q("Применено полей: 1. Проверьте и нажмите «Сохранить»."));
    EXPECT_EQ(fields.cycl, QStringLiteral("ГР3-5"));
    EXPECT_EQ(fields.relation, QStringLiteral("="));
    // Repeating the same fix finds nothing left to change, which is reported as a message of its
    // own.
    o = ControlAiReviewViewModel::applySuggestedFix(review, fix, 4, fields);
    EXPECT_EQ(o.message, q("Все поля уже совпадают с предложением."));
    fix.relation = QStringLiteral(">=");
    o = ControlAiReviewViewModel::applySuggestedFix(review, fix, 4, fields);
    EXPECT_EQ(o.count, 1);
    EXPECT_EQ(fields.relation, QStringLiteral(">="));
}

// Follows one valid and one invalid proposal through the check and the store, first without a
// validation context and then with one.
TEST_F(ControlAiReviewViewModelTest, ProposalsAreStoredOnlyWhenTheyPassTheCheck)
{
    session.config.enabled = false;
    open();
    ControlAiSuggestedControl good;
    good.kind = QStringLiteral(" intraTable ");
    good.formName = QStringLiteral("Ф11");
    good.tableName = QStringLiteral("(1000)");
    good.leftExpression = QStringLiteral("СТР1ГР3");
    good.rightExpression = QStringLiteral("СТР2ГР3");
    good.relation = QStringLiteral(">=");
    good.comment = q("Всего не меньше хирургии");
    ControlAiSuggestedControl bad = good;
    // The only difference from the good proposal, so the refusal below must come from this
    // operand.
    bad.leftExpression = QStringLiteral("СТР9ГР3");

    QString message;
    // The message is cleared first, so the wait ends on the answer to this call and not on an
    // earlier one. The callback writes to a local of the test, which is why each save is waited
    // for.
    const auto save = [&](const ControlAiSuggestedControl &s) {
        message.clear();
        vm->saveSuggestedAsDraft(s, [&](const QString &m) { message = m; });
        ASSERT_TRUE(waitFor([&] { return !message.isEmpty(); }));
    };
    // Without a context saving is refused, although proposalProblem() reports no problem: it has
    // nothing to compare with.
    save(good);
    EXPECT_EQ(message, q("Контекст валидации не готов — запустите проверку."));
    EXPECT_FALSE(vm->proposalProblem(bad)) << "no context: nothing to check against";

    runToEnd(); // the AI is off: the run only prepares, and sets the context
    ASSERT_TRUE(vm->state().validationCtx);
    LocalFormControlsRepository store(year->main());
    const int before = int(store.loadEntireControlsTable().size());
    ASSERT_TRUE(vm->proposalProblem(bad));
    // The save repeats the check itself and does not rely on the caller having asked
    // proposalProblem() first.
    save(bad);
    EXPECT_TRUE(message.startsWith(q("Не сохранено: "))) << message.toStdString();
    EXPECT_EQ(store.loadEntireControlsTable().size(), before);

    EXPECT_FALSE(vm->proposalProblem(good));
    save(good);
    // The captured number is the id of the new row and is used to read that row back from the
    // database.
    const QRegularExpression saved(q("^Сохранено как контроль #(\\d+) \\(тип ИИ\\)\\. Обновите список, чтобы увидеть\\.$"));
    const auto m = saved.match(message);
    ASSERT_TRUE(m.hasMatch()) << message.toStdString();
    const auto stored = store.loadSavedControlRecordById(m.captured(1).toLongLong());
    ASSERT_TRUE(stored);
    // A stored proposal is marked as coming from the AI and has no user name.
    EXPECT_EQ(stored->origin, FormControlOrigin::ai);
    EXPECT_FALSE(stored->userName);
    EXPECT_EQ(stored->relation, QStringLiteral(">="));
    EXPECT_EQ(store.loadEntireControlsTable().size(), before + 1);
}

TEST_F(ControlAiReviewViewModelTest, PastedAnswersParseAsReceivedOnes)
{
    open();
    // Three different refusals: blank text, text without a JSON object, and valid JSON that is an
    // array. None of them sets a result.
    EXPECT_EQ(vm->pasteAnswer(QStringLiteral("  \n")).error, q("Вставьте непустой текст ответа."));
    EXPECT_EQ(vm->pasteAnswer(q("модель ответила словами")).error, q("LLM: в ответе не найден JSON-объект"));
    EXPECT_EQ(vm->pasteAnswer(QStringLiteral("[1,2]")).error, q("Ожидался JSON-объект"));
    EXPECT_FALSE(vm->state().result);

    // Covers the loose forms an answer may take: a Markdown fence around the JSON, an id given as
    // a string, a null id, and null names in a proposal.
    const QString fenced = QStringLiteral(
        "```json\n{\"controls\":[{\"control_id\":\"3\",\"verdict\":\"suspicious\",\"rationale\":\"r\","
        "\"field_replacements\":[{\"side\":\"left\",\"from_operand\":\"ГР3\",\"to_operand_suggestion\":\"ГР4\","
        "\"rationale\":\"\"}],\"suggested_fix\":{\"relation\":\">=\",\"rationale\":\"why\"}},"
        "{\"control_id\":null,\"verdict\":\"ok\",\"rationale\":\"\"}],"
        "\"suggested_new_controls\":[{\"kind\":\"interForm\",\"form_name\":null,\"table_name\":null,"
        "\"left_expression\":\"Ф11Т[1000]СТР1ГР3\",\"right_expression\":\"Ф99Т[1000]СТР1ГР2\",\"relation\":\"=\","
        "\"cycl\":\"\",\"comment\":\"c\"}]}\n```");
    const auto pasted = vm->pasteAnswer(fenced);
    EXPECT_FALSE(pasted.error);
    EXPECT_EQ(pasted.message, q("Ответ разобран: 2 контрол(ей), новых: 1."));
    // The pasted text is kept exactly as given, fence included.
    EXPECT_EQ(vm->answerText(), fenced);
    // A copy, because the next paste replaces the result in the state.
    const ControlAiReviewResult first = *vm->state().result;

    // The simplified answer reads back to the same reviews and proposals.
    const QString simplified = ControlAiReviewViewModel::simplifiedJson(first);
    EXPECT_FALSE(simplified.contains(QLatin1Char('\n')));
    EXPECT_TRUE(simplified.startsWith(QStringLiteral("{\"controls\":[{\"control_id\":3,\"verdict\":\"suspicious\"")));
    EXPECT_EQ(vm->pasteAnswer(simplified).message, q("Ответ разобран: 2 контрол(ей), новых: 1."));
    ControlAiReviewResult second = *vm->state().result;
    // The content is the text each result was read from and so differs between the two. It is
    // levelled here so that the comparison covers everything else.
    second.content = first.content;
    EXPECT_EQ(second, first);
}

// Checks that ticked documents keep the order of ticking and that a reload drops those no longer
// on disk.
TEST_F(ControlAiReviewViewModelTest, MethodologyListFollowsTheYearFolder)
{
    open();
    MethodologyStorage storage(session.applicationRoot);
    // Must be the same root and year as in the session, since the view model lists that folder.
    const QString folder = storage.ensureYearDirectory(2025);
    writeFile(folder + QStringLiteral("/Б.md"), "b");
    writeFile(folder + QStringLiteral("/а.md"), "a");
    vm->scheduleMethodologyListLoad();
    ASSERT_TRUE(waitFor([&] { return vm->state().methodologyLoaded; }));
    ASSERT_EQ(vm->state().methodologyFiles.size(), 2);
    // The second file is ticked before the first, so order of ticking and order in the list
    // differ.
    vm->toggleMethodology(vm->state().methodologyFiles[1].path);
    vm->toggleMethodology(vm->state().methodologyFiles[0].path);
    const QStringList ticked = vm->state().selectedMethodologyPaths;
    ASSERT_EQ(ticked.size(), 2);
    EXPECT_EQ(ticked[0], vm->state().methodologyFiles[1].path) << "order of ticking";

    // A document deleted from the folder leaves the selection at the next load.
    ASSERT_TRUE(QFile::remove(ticked[0]));
    vm->scheduleMethodologyListLoad(); // loaded for this year already: dropped
    vm->scheduleMethodologyListLoad(true);
    // The loaded flag was already set by the first load, so the wait watches the number of files
    // instead.
    ASSERT_TRUE(waitFor([&] { return vm->state().methodologyFiles.size() == 1; }));
    EXPECT_EQ(vm->state().selectedMethodologyPaths, QStringList{ticked[1]});
}

} // namespace
