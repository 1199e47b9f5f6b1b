// The print and Excel jobs the form entry view model hands its screen's
// commands, without a window: over the local stores and through a real
// server on 127.0.0.1.
#include "core/async/serial_executor.h"
#include "core/utils/app_error.h"
#include "features/form_data_entry/presentation/form_data_entry_view_model.h"
#include "features/form_printing/data/local_form_data_print_repository.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "features/form_printing/data/remote_form_data_print_repository.h"
#include "form_data_entry_test_stores.h"
#include "shared/app/app_context.h"
#include "shared/app/repository_builder.h"
#include "shared/services/export/docx_document_writer.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/export/xlsx_workbook_reader.h"
#include "support/ui_wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <stdexcept>

namespace {

// The year enters both the template folder's path and the print arguments, and the "no template"
// case spells it out as 2025 in its expected message, so they have to change together.
constexpr int kYear = 2025;

// A print store whose every read fails as a lost connection does.
class FailingPrintStore : public FormDataPrintStore {
public:
    QList<FormPrintCellRecord> loadOrderedCellRecords(qint64, qint64, int) override { fail(); }
    QList<FormPrintCellRecord> loadOrderedSummaryCellRecords(qint64, qint64, int) override { fail(); }
    QList<FormPrintTableMeta> loadFormTablesForPrint(qint64) override { fail(); }
    QList<TableTitleCell> loadTableTitlesForExcelExport(qint64) override { fail(); }
    QList<FillPresenceTableMeta> loadFillPresenceCatalog() override { fail(); }
    FilledCellCountsByHospital loadFilledCellCountsByHospital(int) override { fail(); }

private:
    // Being [[noreturn]], it lets the overrides above end without a return statement although they
    // return values. "The store fails" case expects this text back unchanged as the result's
    // message.
    [[noreturn]] static void fail() { throw std::runtime_error("сервер недоступен"); }
};

// Waits for a job and hands back its value. QFuture::result() rethrows an exception the job ended
// with, so a job that fails instead of returning a result of its kind fails the test right here.
template <typename T>
T resultOf(QFuture<T> future)
{
    // EXPECT is used because ASSERT needs a function that returns void. After a timeout the test
    // is marked as failed, but result() below still blocks until the future finishes.
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, 30000));
    return future.result();
}

// Sets up one view model per test over the store kind given as parameter. The print store is
// picked to match the entry store, so in a remote run both the figures and the print reads go
// through the client.
class FormDataEntryOutputsTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_storage.isValid() && _temp.isValid());
        if (GetParam() == StoreKind::remote)
            _print = std::make_shared<RemoteFormDataPrintRepository>(
                *_stores.client(), std::make_shared<RemoteFormDataEntryRepository>(*_stores.client()));
        else
            _print = std::make_shared<LocalFormDataPrintRepository>(_stores.year().main(), _stores.year().userData());
        // The view model gets its print store through the context: the builder returns the _print
        // made above, so printing and the Excel outputs work on the same databases that the
        // fixture fills.
        auto context = std::make_shared<AppContext>();
        auto print = std::make_shared<RepositoryBuilder<FormDataPrintStore>>();
        print->build = [p = _print] { return p; };
        context->provide<RepositoryBuilder<FormDataPrintStore>>(print);
        // _stores owns the repository. The shared_ptr made from this pointer has an empty deleter,
        // since a normal one would delete the object a second time.
        FormDataEntryRepository *store = &_stores.store();
        _viewModel = std::make_shared<FormDataEntryViewModel>(
            std::shared_ptr<FormDataEntryRepository>(store, [](auto *) {}), _executor, std::nullopt, context);
        setExportTempDirectoryForTesting(_temp.path());
        // No program opens .docx here: a finished draft comes back as bytes.
        setOsFileOpener([](const QString &) { return false; });
    }

    void TearDown() override
    {
        // Jobs still queued are let out before the two hooks are reset. Otherwise a late job could
        // meet the default opener and the default temporary directory.
        _executor->drain();
        setOsFileOpener({});
        setExportTempDirectoryForTesting({});
    }

    // Puts the pair Ф11.txt and Ф11.docx into <storage>/2025/forms, the place and the base name
    // that printArgs() point to. A failed ASSERT here leaves this helper but not the calling test,
    // which then goes on without a template.
    void writeTemplate()
    {
        const QString forms = _storage.filePath(QStringLiteral("%1/forms").arg(kYear));
        ASSERT_TRUE(QDir().mkpath(forms));
        DocxDocumentWriter writer;
        writer.addTable({{QStringLiteral("Строка"), QStringLiteral("Гр.3"), QStringLiteral("Гр.4")},
                         {QStringLiteral("1"), {}, {}},
                         {QStringLiteral("2"), {}, {}},
                         {QStringLiteral("3"), {}, {}}});
        for (const auto &[name, bytes] : {std::pair{QStringLiteral("Ф11.txt"), QByteArray("1,2,2,(1000),3,1,4,3\n")},
                                          std::pair{QStringLiteral("Ф11.docx"), writer.toBytes()}}) {
            // The file object lives for one pass of the loop, and its destructor closes the file,
            // so the bytes are on disk before a print reads them.
            QFile f(QDir(forms).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
    }

    // Arguments for printing Ф11 of the northern hospital. isCancelled is left unset; a test that
    // needs it assigns it to the returned copy.
    FormPrintArgs printArgs(FormPrintKind kind)
    {
        FormPrintArgs args;
        args.storageRoot = _storage.path();
        args.appRoot = _temp.path();
        args.year = kYear;
        args.hospitalId = _stores.year().ids().orgNorthHospital;
        args.unitTitle = QStringLiteral("ЦРБ Северная");
        args.formId = _stores.year().ids().formF11;
        args.formName = QStringLiteral("Ф11");
        args.kind = kind;
        return args;
    }

    const FixtureYear::Ids &ids() { return _stores.year().ids(); }

    // Members are destroyed in reverse order, so the stores, declared first, outlive the print
    // store, the executor and the view model that hold plain references or non-owning pointers to
    // them.
    FormDataEntryTestStores _stores{GetParam()};
    std::shared_ptr<FormDataPrintStore> _print;
    std::shared_ptr<SerialExecutor> _executor = std::make_shared<SerialExecutor>();
    std::shared_ptr<FormDataEntryViewModel> _viewModel;
    QTemporaryDir _storage;
    QTemporaryDir _temp;
};

INSTANTIATE_TEST_SUITE_P(Stores, FormDataEntryOutputsTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return std::string(storeKindName(info.param)); });

// Each way a print ends comes back as a result of its kind, never as a
// failed future: the command shows it as it stands.
TEST_P(FormDataEntryOutputsTest, APrintEndsInAResultOfItsKind)
{
    using Kind = FormPrintJobResult::Kind;
    // A second print view model on the same executor. Its print reads throw while its entry store
    // is the working one, so the failure can come from the print store alone.
    const FormPrintViewModel failing(_executor, std::make_shared<FailingPrintStore>(),
                                     std::shared_ptr<FormDataEntryRepository>(&_stores.store(), [](auto *) {}));
    // The flags pick what goes wrong and the last two fields say how it must be reported. A
    // missing template is a printFailure with a full sentence, while an exception from the store
    // is an otherFailure carrying the exception's own text.
    const struct {
        const char *name;
        bool withTemplate;
        bool cancelled;
        bool storeFails;
        Kind kind;
        QString message;
    } cases[] = {
        {"printed", true, false, false, Kind::done, {}},
        {"cancelled", true, true, false, Kind::cancelled, {}},
        {"no template", false, false, false, Kind::printFailure,
         QStringLiteral("Не найдены файлы печати Ф11.txt и Ф11.docx/.doc (каталог forms за 2025 год).")},
        {"the store fails", true, false, true, Kind::otherFailure, QStringLiteral("сервер недоступен")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is removed before each case because "no template" runs after two cases that
        // wrote one; with the old files left in place it would print.
        QDir(_storage.filePath(QStringLiteral("%1/forms").arg(kYear))).removeRecursively();
        if (c.withTemplate)
            writeTemplate();
        FormPrintArgs args = printArgs(FormPrintKind::draft);
        const bool cancelled = c.cancelled;
        // The lambda holds its own copy of the flag, so the job's callback does not depend on the
        // loop's variables.
        args.isCancelled = [cancelled] { return cancelled; };
        const FormPrintJobResult r = resultOf((c.storeFails ? failing : _viewModel->printing()).print(args));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.message, c.message);
        if (c.kind == Kind::done) {
            // A .docx is a ZIP package and starts with the bytes PK. The bytes are in the result
            // because the opener set in SetUp() refuses every file.
            EXPECT_TRUE(r.outcome.unopenedBytes.startsWith("PK")) << "a .docx package to offer for saving";
            EXPECT_TRUE(r.outcome.suggestedFileName.endsWith(QStringLiteral(".docx")))
                << r.outcome.suggestedFileName.toStdString();
        }
    }
}

// Only the first official printout asks; a stored one is reopened as it is.
TEST_P(FormDataEntryOutputsTest, OnlyAFirstOfficialPrintoutAsksBeforePrinting)
{
    writeTemplate();
    EXPECT_FALSE(FormPrintViewModel::asksBeforePrinting(printArgs(FormPrintKind::draft)));
    EXPECT_FALSE(FormPrintViewModel::asksBeforePrinting(printArgs(FormPrintKind::protocol)));
    // The rest of the test has a meaning only if the first official printout asks, hence ASSERT.
    // The function is static and gets nothing but the arguments, so the later change of its answer
    // must come from what the print left on disk.
    ASSERT_TRUE(FormPrintViewModel::asksBeforePrinting(printArgs(FormPrintKind::official)));

    // Written, though nothing opens it here.
    const FormPrintJobResult r = resultOf(_viewModel->printing().print(printArgs(FormPrintKind::official)));
    // The opener's refusal makes this a printFailure even though the file was written. The message
    // therefore begins by saying that the file is saved, and the next question finds the stored
    // printout.
    EXPECT_EQ(r.kind, FormPrintJobResult::Kind::printFailure);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Файл сохранён ("))) << r.message.toStdString();
    EXPECT_FALSE(FormPrintViewModel::asksBeforePrinting(printArgs(FormPrintKind::official)));
}

// The three outputs read the organisation's figures and the tables' titles
// through the stores of the view model.
TEST_P(FormDataEntryOutputsTest, TheExcelOutputsMakeTheirWorkbooks)
{
    // The order matters: unitWorkbooks and the sheets of the table export are compared in the
    // order of this list.
    const QList<FormExcelIncomingUnit> units{{ids().orgNorthHospital, QStringLiteral("ЦРБ Северная")},
                                             {ids().orgNorthClinic, QStringLiteral("Поликлиника №1")}};
    const FormExcelExportViewModel exports = _viewModel->excelExports();
    // Runs one piece of work with no progress callback and a cancel check that stays false, and
    // waits for it, so the captured references are used only while the test is alive.
    const auto run = [&](FormExcelWork work) {
        return resultOf(exports.run(std::move(work), {}, [] { return false; }, QStringLiteral("Вывод"),
                                    QStringLiteral("Test")));
    };

    const FormExcelJobResult current = run(FormExcelExportViewModel::entireFormCurrentUnit(
        FormExcelDataSource::hospital, ids().formF11, QStringLiteral("Ф11"), QStringLiteral("ЦРБ Северная"), kYear,
        ids().orgNorthHospital, std::nullopt));
    // The notice is printed when there is no product, since it holds the reason.
    ASSERT_TRUE(current.product) << current.notice.value_or(QString()).toStdString();
    EXPECT_EQ(current.notice, std::nullopt);
    // A whole form for one organisation gives one workbook with a sheet per table, named by the
    // table's name.
    EXPECT_EQ(XlsxWorkbookReader(current.product->workbook).sheetNames(),
              (QStringList{QStringLiteral("(1000)"), QStringLiteral("(2000)")}));

    const FormExcelJobResult perUnit = run(
        FormExcelExportViewModel::entireFormIncomingUnits(ids().formF11, QStringLiteral("Ф11"), units, kYear));
    ASSERT_TRUE(perUnit.product);
    // A whole form for several organisations gives a workbook for each of them. The clinic has no
    // figures in the fixture, yet it gets its workbook too.
    ASSERT_EQ(perUnit.product->unitWorkbooks.size(), 2);
    EXPECT_EQ(perUnit.product->unitWorkbooks[1].unitId, ids().orgNorthClinic);

    const FormExcelJobResult table = run(FormExcelExportViewModel::tableByIncomingUnits(
        QStringLiteral("Ф11"), ids().tableF11_1000, QStringLiteral("(1000)"), units, kYear));
    ASSERT_TRUE(table.product);
    // One table for several organisations gives one workbook, this time with a sheet per
    // organisation named by its title.
    EXPECT_EQ(XlsxWorkbookReader(table.product->workbook).sheetNames(),
              (QStringList{QStringLiteral("ЦРБ Северная"), QStringLiteral("Поликлиника №1")}));
}

// A stopped or failed export delivers nothing and says why.
TEST_P(FormDataEntryOutputsTest, AStoppedOrFailedExportDeliversNothingAndSaysWhy)
{
    const FormExcelWork realWork = FormExcelExportViewModel::entireFormCurrentUnit(
        FormExcelDataSource::hospital, ids().formF11, QStringLiteral("Ф11"), QStringLiteral("ЦРБ Северная"), kYear,
        ids().orgNorthHospital, std::nullopt);
    // «Прервать» pressed just after the work's last step.
    auto finished = std::make_shared<std::atomic_bool>(false);
    // Does the complete real export and raises the flag just before returning. The work itself
    // sees no cancellation, so the check that discards the product has to come after the work has
    // returned.
    const FormExcelWork thenCancelled = [realWork, finished](FormExcelExportService &service,
                                                             const FormExcelProgress &progress,
                                                             const FormExcelCancelled &isCancelled) {
        FormExcelExportProduct made = realWork(service, progress, isCancelled);
        *finished = true;
        return made;
    };
    // The auto parameter keeps the exact type of the exception, by which the cases are told apart.
    // The return type is written out because a body that only throws would be deduced as void.
    const auto throwing = [](auto failure) -> FormExcelWork {
        return [failure](FormExcelExportService &, const FormExcelProgress &,
                         const FormExcelCancelled &) -> FormExcelExportProduct { throw failure; };
    };
    // The notices follow from the run's title "Вывод": a cancellation becomes "Вывод в Excel
    // прерван" and an unknown failure "Вывод в Excel: нет связи". The export's own refusal is
    // shown without a prefix, and cancelling after the last step gives no notice.
    const struct {
        const char *name;
        FormExcelWork work;
        std::optional<QString> notice;
    } cases[] = {
        {"cancelled while running", throwing(FormExcelExportCancelled()), QStringLiteral("Вывод в Excel прерван")},
        {"cancelled after the last step", thenCancelled, std::nullopt},
        {"the export's refusal", throwing(FormExcelExportException(QStringLiteral("В форме нет таблиц"))),
         QStringLiteral("В форме нет таблиц")},
        {"another failure", throwing(std::runtime_error("нет связи")), QStringLiteral("Вывод в Excel: нет связи")},
    };
    // The flag is lowered before each case because the second one leaves it raised, and the cases
    // after it would then look cancelled.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        *finished = false;
        const FormExcelJobResult r =
            resultOf(_viewModel->excelExports().run(c.work, {}, [finished] { return finished->load(); },
                                                    QStringLiteral("Вывод"), QStringLiteral("Test")));
        EXPECT_FALSE(r.product.has_value());
        EXPECT_EQ(r.notice, c.notice);
    }
}

} // namespace
