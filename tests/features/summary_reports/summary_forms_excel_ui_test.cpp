// The Excel outputs and the check presentation of the summary report forms
// screen, over the local year and through a server on 127.0.0.1.
#include "core/async/serial_executor.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "features/form_data_entry/domain/form_table_control_violation_steps.h"
#include "features/summary_reports/data/local_summary_reports_repository.h"
#include "features/summary_reports/data/remote_summary_reports_repository.h"
#include "features/form_data_entry/domain/form_tree_keys.h"
#include "features/summary_reports/presentation/summary_report_forms_screen.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "../form_data_entry/form_data_entry_test_stores.h"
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
#include "support/ui_wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int kYear = 2025;

// A file that cannot be opened gives the same empty bytes as an empty one, so a missing file shows
// up later, when its content is checked.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Matches an action by its object name or by its data. The result is null when the submenu or the
// action is absent, so a test that uses it directly relies on both being there.
QAction *menuAction(OrvantaMenuBarRow *menu, const QString &submenu, const QString &id)
{
    QMenu *m = menu->menuFor(submenu);
    if (!m)
        return nullptr;
    for (QAction *a : m->actions())
        if (a->objectName() == id || a->data().toString() == id)
            return a;
    return nullptr;
}

// Runs the real screen over either store, with the points where it would leave the process
// replaced: opened files are recorded in opened, and the folder question is answered with books()
// and counted in folderAsked.
class SummaryFormsExcelTest : public ::testing::TestWithParam<StoreKind> {
protected:
    // The order matters: the stores come first, then the repositories built on them, then the
    // recalculation that gives the summary its figures, and last the context and the replaced
    // dialogs that open() hands to the screen.
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        stores = std::make_unique<FormDataEntryTestStores>(GetParam());
        FormDataEntryRepository *store = &stores->store();
        // The test stores keep ownership; this pointer only borrows, hence the deleter that does
        // nothing.
        formData = std::shared_ptr<FormDataEntryRepository>(store, [](auto *) {});
        if (GetParam() == StoreKind::remote) {
            // The remote case signs in with a client of its own as the manager, and both the
            // summaries and the print store work through it.
            client = std::make_unique<OrvantaApiClient>(
                QStringLiteral("http://127.0.0.1:%1").arg(stores->server()->port()), QString());
            client->loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
            summaries = std::make_shared<RemoteSummaryReportsRepository>(*client);
        } else {
            summaries = std::make_shared<LocalSummaryReportsRepository>(year().databases().main,
                                                                        year().databases().userFormData);
        }
        // The exports read the summary's stored figures, so these are computed before a screen is
        // opened.
        summaries->recalculate(year().ids().summaryReport, kYear);

        auto c = std::make_shared<AppContext>();
        c->provide<SerialExecutor>(executor);
        // The builder reads the member when it is called, not now. A test can therefore put
        // another repository into formData or summaries after SetUp, as the plain user's case
        // does, provided it does so before open().
        c->provide<RepositoryBuilder<FormDataEntryRepository>>(std::make_shared<RepositoryBuilder<FormDataEntryRepository>>(
            RepositoryBuilder<FormDataEntryRepository>{[this] { return formData; }}));
        if (client)
            prints = std::make_shared<RemoteFormDataPrintRepository>(
            *client, std::make_shared<RemoteFormDataEntryRepository>(*client));
        else
            prints = std::make_shared<LocalFormDataPrintRepository>(year().main(), year().userData());
        c->provide<RepositoryBuilder<FormDataPrintStore>>(std::make_shared<RepositoryBuilder<FormDataPrintStore>>(
            RepositoryBuilder<FormDataPrintStore>{[this] { return prints; }}));
        c->provide<RepositoryBuilder<SummaryReportsRepository>>(
            std::make_shared<RepositoryBuilder<SummaryReportsRepository>>(
                RepositoryBuilder<SummaryReportsRepository>{[this] { return summaries; }}));
        // Controls are read from the year's local main database for both store kinds; the lambda
        // holds its own copy of the handle.
        const auto main = year().databases().main;
        c->provide<RepositoryBuilder<FormControlsRepository>>(std::make_shared<RepositoryBuilder<FormControlsRepository>>(
            RepositoryBuilder<FormControlsRepository>{[main] { return std::make_shared<LocalFormControlsRepository>(*main); }}));
        OrvantaSessionData session;
        session.config.year = kYear;
        c->provide<OrvantaSessionScope>(std::make_shared<OrvantaSessionScope>(session));
        context = c;

        setExportTempDirectoryForTesting(temp.path());
        // The bytes are read at the moment of opening, so later checks don't depend on the file
        // still being there. Returning true tells the caller that the file was opened.
        setOsFileOpener([this](const QString &path) {
            opened.append({QFileInfo(path).fileName(), readAll(path)});
            return true;
        });
        // Creates the folder as well, since the temporary directory starts empty, and counts the
        // question so that a test can prove it was not asked.
        dialogs.pickFolder = [this](QWidget *) -> std::optional<QString> {
            ++folderAsked;
            QDir().mkpath(books());
            return books();
        };
    }

    // The screen goes first so that it can't queue more work, then the executor finishes what is
    // left. Only after that are the opener and the temporary directory reset: both are set for the
    // whole process, and the opener points into this fixture.
    void TearDown() override
    {
        screen.reset();
        executor->drain();
        setOsFileOpener({});
        setExportTempDirectoryForTesting({});
    }

    FixtureYear &year() { return stores->year(); }
    QString books() const { return temp.filePath(QStringLiteral("books")); }

    // Replaces any earlier screen and returns once the report and the tables of formF11 are
    // loaded, so that a test can select one of those tables at once. Dialogs and repositories a
    // test wants to change have to be set before the call.
    SummaryReportFormsScreen &open(qint64 report)
    {
        screen = std::make_unique<SummaryReportFormsScreen>(context, report, dialogs);
        screen->resize(900, 600);
        screen->show();
        // The wait needs a signal that arrives after this point, so it counts on the load ending
        // in the event loop and not inside show().
        QSignalSpy loaded(screen.get(), &SummaryReportFormsScreen::loaded);
        EXPECT_TRUE(loaded.wait(10000));
        // Connected before the tables are asked for, so that their signal can't be missed.
        QSignalSpy tables(screen.get(), &SummaryReportFormsScreen::tablesLoaded);
        screen->ensureTablesLoaded(year().ids().formF11);
        EXPECT_TRUE(tables.wait(10000));
        return *screen;
    }

    // Runs one export command and waits until it has ended.
    void run(const std::function<void()> &command)
    {
        QSignalSpy finished(screen.get(), &SummaryReportFormsScreen::exportFinished);
        command();
        // A command may end before it returns. The spy then already holds the signal, and waiting
        // for another would only run into the timeout.
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(15000));
        }
        // The screen has to be free by the time it says the export has finished, or the next
        // command of the test could be refused.
        EXPECT_FALSE(screen->isBusy());
    }

    // Gives the text only while the notice is showing; a hidden or missing notice reads as an
    // empty string.
    QString notice() const
    {
        OrvantaNotice *n = OrvantaNotice::of(screen->window());
        return n && n->isShowing() ? n->text() : QString();
    }

    // First of the members, so the directory is removed after everything that may write into it
    // has been destroyed.
    QTemporaryDir temp;
    std::unique_ptr<FormDataEntryTestStores> stores;
    std::unique_ptr<OrvantaApiClient> client;
    // Set only by the plain user's case. Both clients are declared before the repositories, which
    // are built on a reference to them and so must be destroyed first.
    std::shared_ptr<OrvantaApiClient> otherClient;
    std::shared_ptr<FormDataEntryRepository> formData;
    std::shared_ptr<FormDataPrintStore> prints;
    std::shared_ptr<SummaryReportsRepository> summaries;
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
    std::shared_ptr<const AppContext> context;
    SummaryReportFormsScreen::Dialogs dialogs;
    std::unique_ptr<SummaryReportFormsScreen> screen;
    QList<std::pair<QString, QByteArray>> opened;
    int folderAsked = 0;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Stores, SummaryFormsExcelTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "Local" : "Remote"; });

TEST_P(SummaryFormsExcelTest, TheThreeOutputsOfAFormAndATable)
{
    const auto &ids = year().ids();
    auto &s = open(ids.summaryReport);
    OrvantaMenuBarRow *menu = s.menuBar();
    const QString excel = QStringLiteral("forms_summary_excel");
    // Nothing is selected yet, so even the output of the whole form is unavailable.
    EXPECT_FALSE(menuAction(menu, excel, QStringLiteral("forms_summary_excel_current"))->isEnabled());

    s.select(formTreeKey(ids.formF11));
    EXPECT_TRUE(menuAction(menu, excel, QStringLiteral("forms_summary_excel_current"))->isEnabled());
    QAction *perTable = menuAction(menu, excel, QStringLiteral("forms_summary_excel_incoming_table"));
    // A selected form is enough for the form's own output, but the output by table needs a table,
    // and its tooltip says so.
    EXPECT_FALSE(perTable->isEnabled());
    EXPECT_EQ(perTable->toolTip(), QStringLiteral("Выберите таблицу"));

    // The summary's own figures, a sheet per table.
    run([&] { s.exportToExcel(SummaryExcelOutput::formOfSummary); });
    EXPECT_EQ(notice(), QStringLiteral("Передача данных в Excel завершена. Книга открыта."));
    ASSERT_EQ(opened.size(), 1);
    // The name is built from the form and the summary titles; only its beginning is compared, as
    // what follows is left open.
    EXPECT_TRUE(opened[0].first.startsWith(QStringLiteral("orvanta_table_excel_Ф11_Свод по области_")))
        << opened[0].first.toStdString();
    const XlsxWorkbookReader own(opened[0].second);
    EXPECT_EQ(own.sheetNames(), (QStringList{QStringLiteral("(1000)"), QStringLiteral("(2000)")}));
    EXPECT_EQ(own.sheets()[0].text(2, 2), QStringLiteral("18")); // 10 + 8

    // A workbook per organisation of the composition (a territory counts
    // through its organisations).
    run([&] { s.exportToExcel(SummaryExcelOutput::formPerIncomingUnit); });
    EXPECT_EQ(folderAsked, 1);
    EXPECT_EQ(notice(), QStringLiteral("Передача данных в Excel завершена. Файлов: 3"));
    QStringList files = QDir(books()).entryList(QDir::Files);
    // Sorted here so that the comparison doesn't depend on the directory's own order. That makes
    // ЦРБ Северная the last file, the one whose 10 is checked below.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (QStringList{QStringLiteral("Ф11 - Больница Южная.xlsx"), QStringLiteral("Ф11 - Поликлиника №1.xlsx"),
                                  QStringLiteral("Ф11 - ЦРБ Северная.xlsx")}));
    EXPECT_EQ(XlsxWorkbookReader(readAll(QDir(books()).filePath(files.last()))).sheets()[0].text(2, 2),
              QStringLiteral("10"));

    // One table, a sheet per organisation.
    s.select(tableTreeKey(ids.formF11, ids.tableF11_1000));
    // Looked up again after the selection changed, not taken from the earlier pointer.
    perTable = menuAction(menu, excel, QStringLiteral("forms_summary_excel_incoming_table"));
    ASSERT_TRUE(perTable);
    EXPECT_TRUE(perTable->isEnabled());
    run([&] { s.exportToExcel(SummaryExcelOutput::tablePerIncomingUnit); });
    // Two and not five: the per-organisation output wrote its three files into the folder without
    // opening any of them.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[1].first.startsWith(QStringLiteral("orvanta_table_excel_Ф11_(1000)_")));
    const XlsxWorkbookReader perUnit(opened[1].second);
    // Sheets follow the order of the composition, unlike the sorted file names above. The third
    // one is Больница Южная with 8, which with the 10 of ЦРБ Северная makes the summary's 18.
    EXPECT_EQ(perUnit.sheetNames(), (QStringList{QStringLiteral("ЦРБ Северная"), QStringLiteral("Поликлиника №1"),
                                                 QStringLiteral("Больница Южная")}));
    EXPECT_EQ(perUnit.sheets()[2].text(2, 2), QStringLiteral("8"));
}

TEST_P(SummaryFormsExcelTest, AnUntitledSummaryWithoutOrganisations)
{
    // A report with an empty title and no organisations in it, so the two outputs per organisation
    // have nothing to write.
    const qint64 report = year().addSummaryReport(QString(), {}, 9);
    auto &s = open(report);
    // With a table selected, all three outputs can be run without changing the selection.
    s.select(tableTreeKey(year().ids().formF11, year().ids().tableF11_1000));

    run([&] { s.exportToExcel(SummaryExcelOutput::formPerIncomingUnit); });
    EXPECT_EQ(notice(), QStringLiteral("В своде нет входящих ЛПУ"));
    run([&] { s.exportToExcel(SummaryExcelOutput::tablePerIncomingUnit); });
    EXPECT_EQ(notice(), QStringLiteral("В своде нет входящих ЛПУ"));
    EXPECT_EQ(folderAsked, 0); // no folder is asked for nothing
    EXPECT_TRUE(opened.isEmpty());

    // The summary's own output doesn't need organisations. The empty title is replaced in the file
    // name by "свод" and the report's id, and the workbook still has a sheet for each of the two
    // tables.
    run([&] { s.exportToExcel(SummaryExcelOutput::formOfSummary); });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].first.startsWith(QStringLiteral("orvanta_table_excel_Ф11_свод %1_").arg(report)))
        << opened[0].first.toStdString();
    EXPECT_EQ(XlsxWorkbookReader(opened[0].second).sheetNames().size(), 2);
}

// A plain user's per-organisation outputs hold only the organisations the
// user may see.
TEST_P(SummaryFormsExcelTest, APlainUserExportsOnlyTheOrganisationsTheyMaySee)
{
    if (GetParam() == StoreKind::local)
        GTEST_SKIP() << "the organisation rights are the server's";
    const auto &ids = year().ids();
    const AppUserRecord plain = stores->server()->addUser(QStringLiteral("plain"), QStringLiteral("pw"));
    LocalDatabase &main = year().main();
    // The user is given the summary report itself but only one of its three organisations, so a
    // longer list would show at once in the number of files and sheets.
    main.rawInsert(QStringLiteral("INSERT INTO user_summary_reports (user_id, summary_report_id) VALUES (?, ?)"),
                   {plain.id, ids.summaryReport});
    main.rawInsert(QStringLiteral("INSERT INTO user_administration (user_id, administration_id) VALUES (?, ?)"),
                   {plain.id, ids.orgSouthHospital});
    otherClient = std::make_shared<OrvantaApiClient>(
        QStringLiteral("http://127.0.0.1:%1").arg(stores->server()->port()), QString());
    otherClient->loginValue(QStringLiteral("plain"), QStringLiteral("pw"));
    // Swapped before open(), so the screen's builders hand out the plain user's repositories. The
    // print store stays with the manager's client, which means the shorter list has to come from
    // these two.
    formData = std::make_shared<RemoteFormDataEntryRepository>(*otherClient);
    summaries = std::make_shared<RemoteSummaryReportsRepository>(*otherClient);

    auto &s = open(ids.summaryReport);
    s.select(tableTreeKey(ids.formF11, ids.tableF11_1000));
    run([&] { s.exportToExcel(SummaryExcelOutput::formPerIncomingUnit); });
    EXPECT_EQ(notice(), QStringLiteral("Передача данных в Excel завершена. Файлов: 1"));
    EXPECT_EQ(QDir(books()).entryList(QDir::Files), QStringList{QStringLiteral("Ф11 - Больница Южная.xlsx")});
    run([&] { s.exportToExcel(SummaryExcelOutput::tablePerIncomingUnit); });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(XlsxWorkbookReader(opened[0].second).sheetNames(), QStringList{QStringLiteral("Больница Южная")});
}

// Lines that could not be computed are counted in the notice and explained
// in a dialog that waits for «ОК».
TEST_P(SummaryFormsExcelTest, ACheckWithLinesNotComputedExplainsThem)
{
    // The right side refers to table 9999, which is not among the form's (1000) and (2000), so at
    // least one line of the check can't be computed.
    year().addControl(QStringLiteral("Ф11"), QStringLiteral("(1000)"), QStringLiteral("СТР1ГР3"), QStringLiteral(">="),
                      QStringLiteral("Т[9999]СТР1ГР3"), QString(), QStringLiteral("Ссылка на чужую таблицу"));
    QList<std::pair<int, int>> explained;
    // Takes the place of the modal dialog in the first half, so the check runs through without
    // anyone to press a button.
    dialogs.explainNotComputed = [&](QWidget *, int notComputed, int lines) { explained.append({notComputed, lines}); };
    auto &s = open(year().ids().summaryReport);
    QSignalSpy checked(&s, &SummaryReportFormsScreen::checkFinished);
    s.runControlCheck(FormEntryControlCheckKind::globalAll);
    ASSERT_TRUE(checked.wait(15000));
    // The expected numbers are taken from the screen's own lines, not written down here. With 5
    // lines of which 2 are not computed, the notice would have to read 3 violations and 2 not
    // computed.
    const int notComputed = form_table_control_violation_steps::notComputedCount(s.violations());
    const int lines = form_table_control_violation_steps::dataLineCount(s.violations());
    ASSERT_GT(notComputed, 0);
    EXPECT_EQ(notice(), QStringLiteral("Контроль: нарушений %1, не вычислено %2").arg(lines - notComputed).arg(notComputed));
    // Polled separately because the explanation may come after checkFinished.
    ASSERT_TRUE(waitFor([&] { return !explained.isEmpty(); }, 10000));
    EXPECT_EQ(explained, (QList<std::pair<int, int>>{{notComputed, lines}}));

    // The dialog itself, answered by its one button.
    dialogs.explainNotComputed = SummaryReportFormsScreenDialogs::showNotComputedExplanation;
    auto &shown = open(year().ids().summaryReport);
    QString text;
    QStringList buttons;
    QTimer closer;
    // The message box is modal and waits for an answer, so only something that fires while it is
    // open can press its button. The timer does so, and simply tries again at its next tick while
    // no box is up.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The text and the buttons are read before the click, because the click closes the box.
        text = box->text();
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        box->buttons().first()->click();
        // Stopped after the first box, so the button texts are collected only once.
        closer.stop();
    });
    // Started before the check, so that it is already running when the box appears.
    closer.start(20);
    QSignalSpy again(&shown, &SummaryReportFormsScreen::checkFinished);
    shown.runControlCheck(FormEntryControlCheckKind::globalAll);
    ASSERT_TRUE(again.wait(15000));
    ASSERT_TRUE(waitFor([&] { return !text.isEmpty(); }, 10000));
    EXPECT_EQ(text, form_table_control_violation_steps::notComputedExplanation(notComputed, lines));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Не удалось вычислить %1 из %2 записей.").arg(notComputed).arg(lines)));
    EXPECT_EQ(buttons, QStringList{QStringLiteral("ОК")});
}

// A composition that cannot be read ends the command with its notice; no
// folder is asked and the screen is free again.
TEST_P(SummaryFormsExcelTest, AnUnreadableCompositionSaysSoAndAsksNothing)
{
    auto &s = open(year().ids().summaryReport);
    s.select(tableTreeKey(year().ids().formF11, year().ids().tableF11_1000));
    // Renamed only after the screen has loaded, so the failure falls on the export command's own
    // reading of the organisations.
    year().main().execute(QStringLiteral("ALTER TABLE administration RENAME TO administration_away"));
    run([&] { s.exportToExcel(SummaryExcelOutput::formPerIncomingUnit); });
    // Kept now, because the second command puts its own notice in the same place.
    const QString failed = notice();
    run([&] { s.exportToExcel(SummaryExcelOutput::tablePerIncomingUnit); });
    // The table gets its name back before anything is checked, so the year is whole again whatever
    // the checks find.
    year().main().execute(QStringLiteral("ALTER TABLE administration_away RENAME TO administration"));
    EXPECT_TRUE(failed.startsWith(QStringLiteral("Вывод в Excel: "))) << failed.toStdString();
    EXPECT_TRUE(notice().startsWith(QStringLiteral("Вывод в Excel: ")));
    // Still zero, so the organisations are read before the folder is asked for; the other order
    // would bother the user for a command that can't go on.
    EXPECT_EQ(folderAsked, 0);
    EXPECT_TRUE(opened.isEmpty());
}
