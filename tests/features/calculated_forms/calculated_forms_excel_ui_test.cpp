// The Excel outputs of the calculated forms screen over the local year and
// through a server on 127.0.0.1: the computed figures of a calculated table
// reach its workbook.
#include "../form_data_entry/form_data_entry_test_stores.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "core/async/serial_executor.h"
#include "features/calculated_forms/data/local_calculated_forms_repository.h"
#include "features/calculated_forms/data/remote_calculated_forms_repository.h"
#include "features/calculated_forms/presentation/calculated_forms_screen.h"
#include "features/form_data_entry/domain/form_tree_keys.h"
#include "features/form_printing/data/local_form_data_print_repository.h"
#include "features/form_printing/data/remote_form_data_print_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/export/xlsx_workbook_reader.h"
#include "support/gtest_qt_printers.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives empty bytes, not an error, so a failed export shows up later,
// when the test reads the workbook.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the real screen and view model over either kind of store. SetUp recalculates the form,
// wires the context and waits for the lists and tables; run() then drives one export to its end,
// and the opener hook keeps what would have been shown to the user.
class CalculatedFormsExcelTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        stores = std::make_unique<FormDataEntryTestStores>(GetParam());
        FixtureYear &y = stores->year();
        // The forms screen offers only flagged reports, so the fixture's own report has to be
        // flagged before the view model loads.
        y.main().execute(QStringLiteral("UPDATE summary_reports SET use_for_calculated_forms = 1"));
        FormDataEntryRepository *store = &stores->store();
        // The deleter does nothing because stores owns the repository. This pointer and its copies
        // must not be used after stores is gone; the same holds for the summaries and conditions
        // wrapped below.
        formData = std::shared_ptr<FormDataEntryRepository>(store, [](auto *) {});
        std::function<std::shared_ptr<CalculatedFormsRepository>()> lists;
        if (GetParam() == StoreKind::remote) {
            client = std::make_unique<OrvantaApiClient>(
                QStringLiteral("http://127.0.0.1:%1").arg(stores->server()->port()), QString());
            // The login comes before any builder runs, since the remote repositories made below
            // all work through this one client.
            client->loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
            // The builder captures the plain pointer, not the unique_ptr member, so the client has
            // to outlive the view model that calls the builder.
            OrvantaApiClient *c = client.get();
            lists = [c] { return std::make_shared<RemoteCalculatedFormsRepository>(*c); };
        } else {
            auto main = y.databases().main;
            lists = [main] { return std::make_shared<LocalCalculatedFormsRepository>(main); };
        }
        // The figures the export must show are the computed ones.
        stores->conditions().recalculateCalculatedForm(y.ids().formF99, false, y.ids().summaryReport, y.year(), {});

        auto ctx = std::make_shared<AppContext>();
        ctx->provide<SerialExecutor>(executor);
        auto fd = formData;
        ctx->provide<RepositoryBuilder<FormDataEntryRepository>>(std::make_shared<RepositoryBuilder<FormDataEntryRepository>>(
            RepositoryBuilder<FormDataEntryRepository>{[fd] { return fd; }}));
        SummaryReportsRepository *summaries = &stores->summaries();
        ctx->provide<RepositoryBuilder<SummaryReportsRepository>>(std::make_shared<RepositoryBuilder<SummaryReportsRepository>>(
            RepositoryBuilder<SummaryReportsRepository>{
                [summaries] { return std::shared_ptr<SummaryReportsRepository>(summaries, [](auto *) {}); }}));
        // The client exists only in the remote case, so testing it picks the print store that
        // matches the other repositories.
        if (client)
            prints = std::make_shared<RemoteFormDataPrintRepository>(
            *client, std::make_shared<RemoteFormDataEntryRepository>(*client));
        else
            prints = std::make_shared<LocalFormDataPrintRepository>(y.main(), y.userData());
        ctx->provide<RepositoryBuilder<FormDataPrintStore>>(std::make_shared<RepositoryBuilder<FormDataPrintStore>>(
            RepositoryBuilder<FormDataPrintStore>{[p = prints] { return p; }}));
        OrvantaSessionData session;
        session.config.year = y.year();
        ctx->provide<OrvantaSessionScope>(std::make_shared<OrvantaSessionScope>(session));
        context = ctx;
        CalculationConditionsRepository *conditions = &stores->conditions();
        // The view model receives builders, not repositories, and calls on the same executor that
        // the context provides. The closing std::nullopt sets no limit on the reports that are
        // visible.
        vm = std::make_shared<CalculatedFormsViewModel>(
            CalculatedFormsStores{lists,
                                  [conditions] {
                                      return std::shared_ptr<CalculationConditionsRepository>(conditions, [](auto *) {});
                                  },
                                  [fd] { return fd; }, [p = prints] { return p; }},
            executor, std::nullopt);

        // Sends the temporary workbooks into this test's own directory, which disappears with the
        // fixture.
        setExportTempDirectoryForTesting(temp.path());
        // Stands in for the system's file opener: no program starts, and the name and bytes are
        // kept at the moment the screen asks for the file to be opened. Returning true reports
        // success.
        setOsFileOpener([this](const QString &path) {
            opened.append({QFileInfo(path).fileName(), readAll(path)});
            return true;
        });
        CalculatedFormsScreen::Dialogs dialogs;
        // Replaces the folder dialog, which would block the test. The folder is created here
        // because nothing else in the fixture makes it.
        dialogs.pickFolder = [this](QWidget *) -> std::optional<QString> {
            QDir().mkpath(books());
            return books();
        };
        screen = std::make_unique<CalculatedFormsScreen>(context, vm, dialogs);
        screen->resize(900, 600);
        screen->show();
        vm->load();
        // A state change need not be the last one, so the flag is checked again after each signal.
        // A wait of ten seconds without a signal fails the test.
        while (vm->state().loading) {
            QSignalSpy changed(vm.get(), &CalculatedFormsViewModel::stateChanged);
            ASSERT_TRUE(changed.wait(10000));
        }
        // The spy is connected before the request, so the signal that the tables have arrived
        // cannot be missed.
        QSignalSpy tables(screen.get(), &CalculatedFormsScreen::tablesLoaded);
        screen->ensureTablesLoaded(y.ids().formF99);
        ASSERT_TRUE(tables.wait(10000));
    }

    // The order matters: the screen goes first, then the executor finishes its queued work, and
    // only then are the hooks removed. The opener captures this fixture, so leaving it set would
    // let a later test call into a destroyed object.
    void TearDown() override
    {
        screen.reset();
        executor->drain();
        setOsFileOpener({});
        setExportTempDirectoryForTesting({});
    }

    QString books() const { return temp.filePath(QStringLiteral("books")); }

    // Runs one export command and waits for its end. The function returns void because ASSERT_TRUE
    // leaves it with a plain return.
    void run(const std::function<void()> &command)
    {
        QSignalSpy finished(screen.get(), &CalculatedFormsScreen::exportFinished);
        command();
        // QSignalSpy::wait() only reacts to signals that arrive while it waits. An export that
        // finished inside command() would otherwise run into the timeout.
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(15000));
        }
        EXPECT_FALSE(screen->isBusy());
    }

    // An item is found by its object name or its data. An unknown id adds a failure besides
    // returning false, so a misspelt id cannot pass under EXPECT_FALSE.
    bool enabled(const QString &id) const
    {
        for (QAction *a : screen->menuBar()->menuFor(QStringLiteral("calculated_forms_excel"))->actions())
            if (a->objectName() == id || a->data().toString() == id)
                return a->isEnabled();
        ADD_FAILURE() << "no item " << id.toStdString();
        return false;
    }

    // A missing notice and a hidden one both read as an empty text.
    QString notice() const
    {
        OrvantaNotice *n = OrvantaNotice::of(screen->window());
        return n && n->isShowing() ? n->text() : QString();
    }

    // Members are destroyed in reverse order, so the directory outlasts the stores, and the stores
    // outlast the pointers that do not own what they point to.
    QTemporaryDir temp;
    std::unique_ptr<FormDataEntryTestStores> stores;
    std::unique_ptr<OrvantaApiClient> client;
    std::shared_ptr<FormDataEntryRepository> formData;
    std::shared_ptr<FormDataPrintStore> prints;
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
    std::shared_ptr<const AppContext> context;
    std::shared_ptr<CalculatedFormsViewModel> vm;
    std::unique_ptr<CalculatedFormsScreen> screen;
    // The file name and contents of each workbook handed to the opener, in order of opening.
    QList<std::pair<QString, QByteArray>> opened;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Stores, CalculatedFormsExcelTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "Local" : "Remote"; });

TEST_P(CalculatedFormsExcelTest, TheComputedFiguresReachTheWorkbooks)
{
    const auto &ids = stores->year().ids();
    // Nothing is selected yet, so there is no current form to export.
    EXPECT_FALSE(enabled(QStringLiteral("calculated_forms_excel_current")));
    screen->select(formTreeKey(ids.formF99));
    EXPECT_TRUE(enabled(QStringLiteral("calculated_forms_excel_current")));
    EXPECT_TRUE(enabled(QStringLiteral("calculated_forms_excel_incoming_form")));
    // The output for a single table stays disabled while a whole form is selected; it is enabled
    // further down, once a table is.
    EXPECT_FALSE(enabled(QStringLiteral("calculated_forms_excel_incoming_table")));

    run([&] { screen->exportToExcel(SummaryExcelOutput::formOfSummary); });
    EXPECT_EQ(notice(), QStringLiteral("Передача данных в Excel завершена. Книга открыта."));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].first.startsWith(QStringLiteral("orvanta_table_excel_Ф99_Свод по области_")))
        << opened[0].first.toStdString();
    const XlsxWorkbookReader book(opened[0].second);
    // Asserted, not just expected, because the next statement takes the first sheet by index.
    ASSERT_EQ(book.sheetNames(), QStringList{QStringLiteral("(1000)")});
    const XlsxWorkbookReader::Sheet &sheet = book.sheets()[0];
    // «Коек всего»: 10 + 8; the next row counts the hospitals with beds.
    EXPECT_EQ(sheet.text(1, 0), QStringLiteral("Коек всего"));
    EXPECT_EQ(sheet.text(1, 1), QStringLiteral("18"));
    EXPECT_EQ(sheet.text(2, 0), QStringLiteral("Организаций с коек"));
    EXPECT_FALSE(sheet.text(2, 1).isEmpty());

    // The per-organisation outputs carry the organisations' own figures.
    run([&] { screen->exportToExcel(SummaryExcelOutput::formPerIncomingUnit); });
    // This output writes one file for each of the three organisations into the picked folder and
    // opens none of them.
    EXPECT_EQ(notice(), QStringLiteral("Передача данных в Excel завершена. Файлов: 3"));
    EXPECT_EQ(QDir(books()).entryList(QDir::Files).size(), 3);

    screen->select(tableTreeKey(ids.formF99, ids.tableF99_1000));
    EXPECT_TRUE(enabled(QStringLiteral("calculated_forms_excel_incoming_table")));
    run([&] { screen->exportToExcel(SummaryExcelOutput::tablePerIncomingUnit); });
    // The count goes from 1 to 2, which also confirms that the export into the folder opened
    // nothing. For a single table the three organisations become three sheets of one workbook.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[1].first.startsWith(QStringLiteral("orvanta_table_excel_Ф99_(1000)_")));
    EXPECT_EQ(XlsxWorkbookReader(opened[1].second).sheetNames().size(), 3);
}
