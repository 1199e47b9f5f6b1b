/*
 * Runs the report forms view model against a local repository and against a remote one behind a
 * test HTTP server, with the same expectations for both. A test starts an operation, waits for its
 * callback, and then waits until the state has left Loading, as callback and reload are separate
 * events. The checks cover selection across reloads, reordering, and structure and formula files
 * that must come back unchanged. A separate test makes loading throw and expects the text in the
 * error state.
 */
#include "core/async/serial_executor.h"
#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "features/report_forms/data/local_report_forms_repository.h"
#include "features/report_forms/data/remote_report_forms_repository.h"
#include "features/report_forms/domain/frs_file_service.h"
#include "features/report_forms/presentation/report_forms_view_model.h"
#include "report_forms_test_data.h"
#include "shared/api/orvanta_api_client.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

enum class Mode { local, remote };

// Behaves like the local repository except that listing the forms throws, which makes the very
// first step of a load fail.
class FailingRepository : public LocalReportFormsRepository {
public:
    using LocalReportFormsRepository::LocalReportFormsRepository;
    QList<FormRecord> loadForms() override { throw AppError::state(QStringLiteral("база недоступна")); }
};

// Waits for the callback of one operation (the loop ends on it, not on time).
template <typename Start>
QString runAndWait(Start start)
{
    // Returns the error text, or an empty string on success. The callbacks refer to these locals,
    // which stay alive because the function returns only after one of them has run.
    QEventLoop loop;
    QString error;
    bool finished = false;
    start([&] { finished = true; loop.quit(); }, [&](const QString &e) { error = e; finished = true; loop.quit(); });
    // A callback may run inside start() already. quit() has no effect on a loop that is not
    // running yet, so exec() would then wait for a call that has already been made.
    if (!finished)
        loop.exec();
    return error;
}

// The parameter picks the repository, and everything after SetUp() goes through the common
// interface.
class ReportFormsViewModelTest : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        if (GetParam() == Mode::local) {
            // The year's data and the installation root are separate directories, so the journal
            // files a test puts under _root do not mix with the year.
            _year = std::make_unique<FixtureYear>(FixtureYear::createEmpty(_dir.path()));
            _repo = std::make_shared<LocalReportFormsRepository>(_year->databases().main, _root.path());
        } else {
            _server = std::make_unique<HttpTestServer>();
            _client = std::make_unique<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:%1").arg(_server->port()), QString());
            // The login comes before the repository is created, so its requests go out from a
            // client that is already signed in.
            _client->loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
            _repo = std::make_shared<RemoteReportFormsRepository>(*_client);
        }
        _vm = std::make_unique<ReportFormsViewModel>(_repo, _executor);
        _spy = std::make_unique<QSignalSpy>(_vm.get(), &ReportFormsViewModel::stateChanged);
    }

    // Loads and waits for the state that follows.
    void loadAndWait(std::optional<qint64> keep = std::nullopt)
    {
        _vm->load(keep);
        waitSettled();
    }

    // Every operation that reloads ends in Ready or Error.
    void waitSettled()
    {
        // Ready and Error both end the loop. Each signal only causes another look at the state, so
        // extra signals do no harm.
        while (std::holds_alternative<ReportFormsLoading>(_vm->state()))
            ASSERT_TRUE(_spy->wait(10000));
    }

    // Joins name and sort number, so one comparison covers both the order and the numbering. The
    // state must be Ready, because ready() is dereferenced unchecked.
    QStringList formNames() const
    {
        QStringList names;
        for (const FormRecord &f : _vm->ready()->forms)
            names.append(QStringLiteral("%1:%2").arg(f.formName).arg(f.sort));
        return names;
    }

    // Destruction runs from the bottom up: the view model goes before the executor, and the remote
    // repository before the client it was given by reference, which in turn goes before the
    // server.
    QTemporaryDir _dir, _root, _files;
    SerialExecutor _executor;
    std::unique_ptr<FixtureYear> _year;
    std::unique_ptr<HttpTestServer> _server;
    std::unique_ptr<OrvantaApiClient> _client;
    std::shared_ptr<ReportFormsRepository> _repo;
    std::unique_ptr<ReportFormsViewModel> _vm;
    std::unique_ptr<QSignalSpy> _spy;
};

} // namespace

TEST_P(ReportFormsViewModelTest, LoadSelectAndChange)
{
    EXPECT_TRUE(std::holds_alternative<ReportFormsInitial>(_vm->state()));
    _vm->load();
    // Loading is published before load() returns, so waitSettled() cannot mistake the earlier
    // state for the result.
    EXPECT_TRUE(std::holds_alternative<ReportFormsLoading>(_vm->state()));
    waitSettled();
    ASSERT_TRUE(_vm->ready());
    EXPECT_TRUE(_vm->ready()->forms.isEmpty());

    for (const char *name : {"ф1", "ф2", "ф3"})
        EXPECT_EQ(runAndWait([&](auto done, auto failed) {
                      _vm->addForm(false, QString::fromUtf8(name), QStringLiteral("Т"), done, failed);
                  }),
                  QString());
    waitSettled();
    // The lower case names were stored in capitals, and each new form went to the end: sort 0, 1,
    // 2.
    EXPECT_EQ(formNames(), (QStringList{"Ф1:0", "Ф2:1", "Ф3:2"}));
    const qint64 second = _vm->ready()->forms[1].id;
    _vm->selectForm(second);
    ASSERT_TRUE(_spy->wait(10000));
    EXPECT_EQ(_vm->ready()->selectedFormId, second);
    runAndWait([&](auto done, auto failed) {
        _vm->addTable(true, second, 1, QStringLiteral("(1000)"), QStringLiteral("Т"), done, failed);
    });
    waitSettled();
    ASSERT_EQ(_vm->ready()->tables.size(), 1);
    EXPECT_EQ(_vm->ready()->tables[0].fixedRows, 0);
    // Adding a table reloads the data, and the selection has to survive that.
    EXPECT_EQ(_vm->ready()->selectedFormId, second);

    // A duplicate name is refused by the store and reaches the caller.
    EXPECT_FALSE(runAndWait([&](auto done, auto failed) {
                     // The first form was entered as ф1 but stored as Ф1, so this name collides
                     // with it.
                     _vm->addForm(false, QStringLiteral("Ф1"), QStringLiteral("Т"), done, failed);
                 }).isEmpty());

    // Deleting another form keeps the selection; deleting the selected one clears it.
    runAndWait([&](auto done, auto failed) { _vm->deleteForm(_vm->ready()->forms[0].id, done, failed); });
    waitSettled();
    // The selection is kept by id and not by position: the form moved from row 1 to row 0 and is
    // still the selected one.
    EXPECT_EQ(_vm->ready()->selectedFormId, second);
    runAndWait([&](auto done, auto failed) { _vm->deleteForm(second, done, failed); });
    waitSettled();
    EXPECT_FALSE(_vm->ready()->selectedFormId);
    EXPECT_TRUE(_vm->ready()->tables.isEmpty());
    // A kept selection whose form is gone becomes no selection.
    loadAndWait(second);
    EXPECT_FALSE(_vm->ready()->selectedFormId);
}

TEST_P(ReportFormsViewModelTest, ReorderPublishesAtOnceAndStores)
{
    // These forms go straight into the repository, so the view model does not know them until it
    // loads.
    for (const char *name : {"А", "Б", "В"})
        _repo->insertForm(false, QString::fromUtf8(name), QStringLiteral("Т"));
    loadAndWait();
    _vm->reorderForms(0, 3);
    // Moving row 0 to gap 3 puts А last, and the sort numbers are given out again from 0. No wait
    // is needed, as the new order is published before the call returns.
    EXPECT_EQ(formNames(), (QStringList{"Б:0", "В:1", "А:2"}));
    _vm->reorderForms(2, 0);
    EXPECT_EQ(formNames(), (QStringList{"А:0", "Б:1", "В:2"}));
    // There are only three forms, so source row 5 does not exist and the call must not publish
    // anything.
    const int published = _spy->count();
    _vm->reorderForms(5, 0);
    EXPECT_EQ(_spy->count(), published);
    // Both moves have to be written before reading back. The second undid the first, so the stored
    // order equals the original one.
    _executor.drain();
    QStringList stored;
    for (const FormRecord &f : _repo->loadForms())
        stored.append(f.formName);
    EXPECT_EQ(stored, (QStringList{"А", "Б", "В"}));
}

TEST_P(ReportFormsViewModelTest, ExportAndImportStructureFiles)
{
    // An applied batch of the structural edit journal of this installation.
    const QString journal = QDir(_root.path()).filePath(QStringLiteral("axis_mutations"));
    // The batch names the form and table of sampleFrsForm(), so the export further down finds one
    // that belongs to its form.
    writeText(journal + QStringLiteral("/index.json"),
              R"j([{"id":"b1","status":"applied","formName":"Ф30","tableName":"(1000)","tableId":1,"createdAt":"2025-01-01T00:00:00Z"}])j");
    writeText(journal + QStringLiteral("/b1/batch.json"), R"j({"id":"b1","formName":"Ф30","tableName":"(1000)"})j");
    writeText(journal + QStringLiteral("/b1/changes.json"), "[]");
    writeText(journal + QStringLiteral("/b1/structure_ops.json"), R"({"ops":[{"operation":"insert","schemaPivot":4}]})");

    const QString source = _files.filePath(QStringLiteral("in.frs"));
    writeText(source, encodeCp1251Bytes(FrsFileService().buildFileContent(sampleFrsForm())));
    loadAndWait();
    FormFrsImportPlan plan;
    runAndWait([&](auto done, auto failed) {
        // The inner callback copies done, since that parameter is gone once the outer lambda
        // returns. The plan is stored before done() is called, because done() ends the wait and
        // the test reads the plan next.
        _vm->planFormImport(source, [&, done](const FormFrsImportPlan &p) { plan = p; done(); }, failed);
    });
    // No form Ф30 exists yet, so the plan is to create one and not to replace anything.
    EXPECT_EQ(plan.mode, FormFrsImportMode::createNew);
    FormFrsImportResult result;
    runAndWait([&](auto done, auto failed) {
        _vm->applyFormImport(plan, {}, false, std::nullopt, {}, [&, done](const FormFrsImportResult &r) { result = r; done(); },
                             failed);
    });
    waitSettled();
    // The form the import wrote is the selected one.
    EXPECT_EQ(_vm->ready()->selectedFormId, result.formId);
    EXPECT_EQ(_vm->ready()->tables.size(), 2);

    const QString target = _files.filePath(QStringLiteral("out/Ф30.frs"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    EXPECT_EQ(runAndWait([&](auto done, auto failed) { _vm->exportForm(result.formId, target, done, failed); }), QString());
    // Comparing the whole files checks the full round trip through import, store and export, so a
    // lost size, merge or font setting would show here.
    EXPECT_EQ(readText(target), readText(source));
    // The export puts its maps in a folder named map beside the exported file.
    const QStringList maps = QDir(_files.filePath(QStringLiteral("out/map"))).entryList(QDir::Files);
    // Remotely the journal of this machine does not describe the server's forms.
    EXPECT_EQ(maps.size(), GetParam() == Mode::local ? 1 : 0);

    const QString hashError = runAndWait([&](auto done, auto failed) {
        // The length is checked inside the callback, while a failure to compute the hash comes
        // back as the error text.
        _vm->computeFormStructureHash(result.formId, [&, done](const QString &h) { EXPECT_EQ(h.size(), 64); done(); }, failed);
    });
    EXPECT_EQ(hashError, QString());

    // Formulas: a file in Windows-1251 is read and exported back.
    const QString cnd = _files.filePath(QStringLiteral("f.cnd"));
    // The line names the form and table imported above, so the formula refers to a structure that
    // is already stored.
    writeText(cnd, encodeCp1251Bytes(QStringLiteral("Ф30\t(1000)\t3\t3\tTrue\tФ30Т1000С1Г3\t\t1\tFalse\tFalse\t*")));
    EXPECT_EQ(runAndWait([&](auto done, auto failed) { _vm->importCalculatedFormulas(result.formId, cnd, done, failed); }),
              QString());
    const QString back = _files.filePath(QStringLiteral("back.cnd"));
    runAndWait([&](auto done, auto failed) { _vm->exportCalculatedFormulas(result.formId, back, done, failed); });
    // The error text of the export is not looked at, but a failed export would leave no matching
    // file and be caught here.
    EXPECT_EQ(readText(back), readText(cnd));
    // A missing file has to arrive through the failure callback as a text, not as an exception in
    // the test.
    EXPECT_FALSE(runAndWait([&](auto done, auto failed) {
                     _vm->importCalculatedFormulas(result.formId, _files.filePath(QStringLiteral("missing.cnd")), done, failed);
                 }).isEmpty());
    waitSettled();
}

// Each parameterised test runs twice. The lambda ends the test names in local or remote instead of
// 0 or 1, so a failure tells which repository it concerns.
INSTANTIATE_TEST_SUITE_P(LocalAndRemote, ReportFormsViewModelTest, ::testing::Values(Mode::local, Mode::remote),
                         [](const auto &info) { return info.param == Mode::local ? "local" : "remote"; });

TEST(ReportFormsViewModelFailureTest, AFailedLoadShowsItsText)
{
    QTemporaryDir dir;
    FixtureYear year = FixtureYear::createEmpty(dir.path());
    SerialExecutor executor;
    // The executor is declared before the view model and so outlives it.
    ReportFormsViewModel vm(std::make_shared<FailingRepository>(year.databases().main), executor);
    QSignalSpy spy(&vm, &ReportFormsViewModel::stateChanged);
    vm.load();
    while (!std::holds_alternative<ReportFormsError>(vm.state()))
        ASSERT_TRUE(spy.wait(10000));
    // The exception thrown by the repository must end up in the state with its text unchanged.
    EXPECT_EQ(std::get<ReportFormsError>(vm.state()).message, QStringLiteral("база недоступна"));
}
