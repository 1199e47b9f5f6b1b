// The table fill screen's exchange of the whole table: a transfer file, its
// workbook and back, over the real store locally and through a server.
#include "core/async/serial_executor.h"
#include "features/form_data_entry/presentation/form_table_fill_worksheet_screen.h"
#include "features/form_transfer/domain/form_table_excel_workbook.h"
#include "features/user_settings/data/user_settings_repository.h"
#include "fill_screen_test_context.h"
#include "form_data_entry_test_stores.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/export/xlsx_workbook_reader.h"
#include "support/ui_wait.h"

#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Drives the fill screen's menu to export a table to a workbook and to load it back from a
// workbook or a transfer file, for a local and a remote store. The fixture replaces what would
// need a person or the system: settings, confirmation, file pickers and the program that opens
// files. A test sets the path to pick, triggers a menu item and waits for a signal or a notice. It
// then compares the store, the screen or both with the expected cells.
class NoSettings : public UserSettingsRepository {
public:
    UserUiConfig load(std::optional<qint64>) override { return {}; }
    void save(const UserUiConfig &, std::optional<qint64>) override {}
};

// A failed assertion leaves only this helper, not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class FillExchangeTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // The executor is shared with the fixture so that TearDown can wait for work the screen
        // has queued.
        context = fillScreenTestContext(stores, executor);
        auto settings = std::make_shared<RepositoryBuilder<UserSettingsRepository>>();
        settings->build = [] { return std::make_shared<NoSettings>(); };
        context->provide<RepositoryBuilder<UserSettingsRepository>>(settings);
        setExportTempDirectoryForTesting(dir.path());
        // This hook outlives the fixture and captures it, so TearDown has to clear it. It records
        // the path instead of starting a program.
        setOsFileOpener([this](const QString &path) {
            opened.append(path);
            return openerWorks;
        });
    }
    void TearDown() override
    {
        // The screen goes first so that it queues nothing more; the rest of the work is then
        // drained while the stores still exist.
        screen.reset();
        executor->drain();
        setOsFileOpener({});
        setExportTempDirectoryForTesting({});
    }

    // Replaces the screen of an earlier call. It returns a reference, which rules out fatal
    // assertions here, so a load that times out is recorded and the test goes on.
    FormTableFillWorksheetScreen &open(qint64 hospitalId)
    {
        FormTableFillScreenParams params;
        params.hospitalId = hospitalId;
        params.tableId = stores.year().ids().tableF11_1000;
        screen = std::make_unique<FormTableFillWorksheetScreen>(context, params);
        screen->resize(1000, 600);
        // Connected before show(), so a load that ends early is not missed.
        QSignalSpy loaded(screen.get(), &FormTableFillWorksheetScreen::loaded);
        screen->show();
        EXPECT_TRUE(loaded.wait(10000));
        // Each question is answered with yes, as a modal dialog would block the test.
        screen->setConfirm([](QWidget *, const FormTableQuestion &) { return true; });
        // The pickers read the members when they are called, so a test may change the path after
        // the screen is open.
        screen->setFilePickers([this](QWidget *, const QString &, const QString &, const QString &) { return pick; },
                               [this](const QString &, const QString &) { return savePath; });
        return *screen;
    }

    // Runs a menu item whose work ends with a reload of the table.
    void runAndWaitReload(const QString &id)
    {
        // The spy has to exist before the trigger. This fits only items that end in a reload; a
        // refused file brings none and would run into the timeout.
        QSignalSpy loaded(screen.get(), &FormTableFillWorksheetScreen::loaded);
        ASSERT_TRUE(screen->menuRow()->trigger(id));
        ASSERT_TRUE(loaded.wait(10000));
    }

    QString notice() const
    {
        // There may be no notice yet; an empty text then lets callers compare or poll without a
        // null check.
        const OrvantaNotice *n = OrvantaNotice::of(screen->window());
        return n ? n->text() : QString();
    }

    // Members are destroyed in reverse order, so the stores outlive the executor, the context and
    // the screen that use them.
    FormDataEntryTestStores stores{GetParam()};
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
    std::shared_ptr<AppContext> context;
    std::unique_ptr<FormTableFillWorksheetScreen> screen;
    QTemporaryDir dir;
    std::optional<QString> pick;
    std::optional<QString> savePath;
    QStringList opened;
    bool openerWorks = true;
};

} // namespace

TEST_P(FillExchangeTest, ATableGoesToItsWorkbookAndComesBackIntoAnotherOrganisation)
{
    const auto &ids = stores.year().ids();
    open(ids.orgNorthHospital);
    QSignalSpy exported(screen.get(), &FormTableFillWorksheetScreen::excelExportFinished);
    ASSERT_TRUE(screen->menuRow()->trigger(QStringLiteral("table_excel_export")));
    ASSERT_TRUE(exported.wait(10000));
    // The opener hook receives the path of the exported file, which is how the test gets hold of
    // the workbook.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(notice(), QStringLiteral("Открыто в Excel (временный файл в temp)."));
    const QByteArray book = readFileBytes(opened[0]);
    EXPECT_EQ(XlsxWorkbookReader(book).sheetNames(), QStringList{QStringLiteral("Ф11(1000)")});

    const QString path = dir.filePath(QStringLiteral("table.xlsx"));
    // The import reads a copy under a name of its own, apart from the exported temporary file.
    writeFile(path, book);
    pick = path;
    open(ids.orgNorthClinic);
    runAndWaitReload(QStringLiteral("table_excel_import"));
    EXPECT_EQ(notice(), QStringLiteral("Подгрузка из Excel: записано ячеек 6."));
    // Comparing the two organisations' whole maps also catches a cell that was added, lost or
    // moved on the way.
    EXPECT_EQ(stores.store().loadCellValues(ids.orgNorthClinic, ids.tableF11_1000, 2025),
              stores.store().loadCellValues(ids.orgNorthHospital, ids.tableF11_1000, 2025));
}

TEST_P(FillExchangeTest, ATransferFileLoadsTheTableAndOneWithoutItsLinesChangesNothing)
{
    const auto &ids = stores.year().ids();
    // The upper-case extension is deliberate input: it has to be accepted like ".ovd".
    const QString ovd = dir.filePath(QStringLiteral("north.OVD"));
    writeFile(ovd, context->get<RepositoryBuilder<FormDataTransferStore>>()->build()->exportHospitalOvdBytes(
                       ids.orgNorthHospital, 2025));
    open(ids.orgNorthClinic);
    pick = ovd;
    runAndWaitReload(QStringLiteral("table_load_transfer"));
    EXPECT_EQ(notice(), QStringLiteral("Таблица Ф11Т(1000) загружена из north.OVD"));
    // The screen must show the loaded figures itself, without being opened again.
    EXPECT_EQ(screen->values(), stores.store().loadCellValues(ids.orgNorthHospital, ids.tableF11_1000, 2025));

    const QString other = dir.filePath(QStringLiteral("other.ovd"));
    // Each line misses by one field: the first has the right table but the year 2024, the second
    // the right year but table (2000). Both have to match for a line to count.
    writeFile(other, "\"5\",\"2024\",\"Ф11\",\"(1000)\",\"4\",\"4\"\r\n\"5\",\"2025\",\"Ф11\",\"(2000)\",\"3\",\"3\"\r\n");
    pick = other;
    ASSERT_TRUE(screen->menuRow()->trigger(QStringLiteral("table_load_transfer")));
    // Read without waiting: the refusal must be on screen by the time the trigger returns.
    EXPECT_EQ(notice(), QStringLiteral("В файле other.ovd нет данных таблицы Ф11Т(1000) за 2025 год: таблица не изменена"));
    EXPECT_FALSE(stores.store().loadCellValues(ids.orgNorthClinic, ids.tableF11_1000, 2025).isEmpty());

    // This file is never created, so the notice shows that the extension is judged before the file
    // is read.
    pick = dir.filePath(QStringLiteral("x.txt"));
    ASSERT_TRUE(screen->menuRow()->trigger(QStringLiteral("table_load_transfer")));
    EXPECT_EQ(notice(), QStringLiteral("Укажите файл с расширением .ovt или .ovd"));
}

// The lambda gives the runs readable names in place of numbers. The tests are expanded when the
// program starts, so the one below is covered as well.
INSTANTIATE_TEST_SUITE_P(Stores, FillExchangeTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "local" : "remote"; });

// A whole-number table takes no fraction from a file: the workbook or the
// transfer file that brings one leaves the table exactly as it was, and the
// notice says so and names the cell (two header rows: stored row 4 is row
// 1, column 4 is column 3). A transfer file with lines of the table but no
// figure it can take changes nothing either, and says so.
TEST_P(FillExchangeTest, AFileTheTableRefusesLeavesItAsItWas)
{
    const auto &ids = stores.year().ids();
    const auto layout = stores.store().loadTableLayout(ids.tableF11_1000);
    // The expectations hold only for a table without fractions; should the test data change, the
    // test stops here.
    ASSERT_TRUE(layout && !layout->floatType);
    const QString refusedHere = QStringLiteral("строка 1, графа 3: 18.5");
    struct Case {
        const char *name;
        QString menu;
        QString file;
        CellValueMap sheet;  // for a workbook
        QByteArray lines;    // for a transfer file
        QString notice;
    };
    // Where a whole figure stands beside the fraction, it must not be stored either: the file is
    // taken as a whole or not at all. In the last case one coordinate is 3, while data starts at 4
    // on both axes, so the line belongs to the table but not to its data area.
    const QList<Case> cases = {
        {"workbook, only the fraction", QStringLiteral("table_excel_import"), QStringLiteral("one.xlsx"),
         {{QStringLiteral("4_4"), 18.5}}, {},
         QStringLiteral("Таблица Ф11Т(1000) не изменена: в таблице только целые числа, а на листе дробные значения "
                        "(1): ")
             + refusedHere},
        {"workbook, the fraction beside a whole figure", QStringLiteral("table_excel_import"),
         QStringLiteral("two.xlsx"), {{QStringLiteral("4_4"), 18.5}, {QStringLiteral("4_5"), 7}}, {},
         QStringLiteral("Таблица Ф11Т(1000) не изменена: в таблице только целые числа, а на листе дробные значения "
                        "(1): ")
             + refusedHere},
        {"transfer file, only the fraction", QStringLiteral("table_load_transfer"), QStringLiteral("one.ovd"), {},
         "\"18.5\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"4\"\r\n",
         QStringLiteral("Таблица Ф11Т(1000) не изменена: в таблице только целые числа, а в файле дробные значения "
                        "(1): ")
             + refusedHere},
        {"transfer file, the fraction beside a whole figure", QStringLiteral("table_load_transfer"),
         QStringLiteral("two.ovd"), {},
         "\"18.5\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"4\"\r\n\"9\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"6\"\r\n",
         QStringLiteral("Таблица Ф11Т(1000) не изменена: в таблице только целые числа, а в файле дробные значения "
                        "(1): ")
             + refusedHere},
        {"transfer file, lines of the table outside its data area", QStringLiteral("table_load_transfer"),
         QStringLiteral("side.ovd"), {}, "\"9\",\"2025\",\"Ф11\",\"(1000)\",\"3\",\"4\"\r\n",
         QStringLiteral("Таблица Ф11Т(1000) не изменена: в файле нет её данных за 2025 год")},
    };
    // The value 38 occurs in none of the files, and it is the only cell, so both an overwritten
    // and an added cell would show.
    stores.store().putCellValuesBatch({{4, 4, 38}}, ids.orgNorthClinic, ids.tableF11_1000, 2025);
    open(ids.orgNorthClinic);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.file);
        // A case without transfer lines is a workbook case, built from its sheet map with the
        // table's own layout.
        if (c.lines.isEmpty()) {
            const auto book = buildFormTableExcelBytes(c.sheet, true, *layout, QStringLiteral("Ф11"),
                                                       QStringLiteral("Ф11(1000)"), {});
            ASSERT_TRUE(book);
            writeFile(path, *book);
        } else {
            writeFile(path, c.lines);
        }
        pick = path;
        // The case before may have said the same.
        OrvantaNotice::show(screen->window(), QString());
        ASSERT_TRUE(screen->menuRow()->trigger(c.menu));
        // A refused file ends with no reload signal to wait for, so the notice is polled; it was
        // blanked before the trigger so that an equal text from the previous case cannot pass.
        EXPECT_TRUE(waitUntil([&] { return notice() == c.notice; })) << notice().toStdString();
        EXPECT_EQ(stores.store().loadCellValues(ids.orgNorthClinic, ids.tableF11_1000, 2025),
                  (CellValueMap{{QStringLiteral("4_4"), 38}}));
        // The store and the screen are checked apart, since refused figures could stay visible in
        // the grid without having been saved.
        EXPECT_EQ(screen->values(), (CellValueMap{{QStringLiteral("4_4"), 38}}));
    }
}
