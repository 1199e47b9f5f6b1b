#include "form_data_print_contract.h"
#include "features/form_printing/data/doc_to_docx_converter.h"
#include "features/form_printing/data/form_print_docx_package.h"
#include "features/form_printing/data/form_print_service.h"
#include "shared/services/export/docx_document_writer.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/export/zip_bytes.h"
#include "support/golden_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The first line covers 3 rows of 2 columns and the second 1 row of 2, so a full print has 8
// cells. The second also uses the form where a quoted name follows the number without a comma.
const QString kMapping = QStringLiteral("1,2,2,(1000),3,1,4,3\r\n2,2,2\u201C(2000)\u201D,2,1,3,1\r\n");

// The table sizes have to suit kMapping: figures start at row 2, cell 2, below the header and
// beside the row titles. Those cells are left empty, so a figure found in the output was put there
// by the service.
QByteArray templateBytes()
{
    DocxDocumentWriter writer;
    writer.addParagraph(QStringLiteral("Форма 11"));
    writer.addTable({{QStringLiteral("Строка"), QStringLiteral("Гр.3"), QStringLiteral("Гр.4")},
                     {QStringLiteral("1"), {}, {}},
                     {QStringLiteral("2"), {}, {}},
                     {QStringLiteral("3"), {}, {}}});
    writer.addParagraph(QStringLiteral("Кадры"));
    writer.addTable({{QStringLiteral("Должности"), QStringLiteral("штатные"), QStringLiteral("занятые")},
                     {QStringLiteral("Врачи"), {}, {}}});
    return writer.toBytes();
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper; the
// calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets its own stores, directories and list of opened files, once for each kind of
// store. The opener and the export directory are process-wide settings, so SetUp and TearDown must
// set and reset them in pairs.
class FormPrintServiceTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        _stores = std::make_unique<FormDataPrintTestStores>(GetParam());
        ASSERT_TRUE(_storage.isValid() && _temp.isValid());
        // The year in the path has to match the one in args(), by which the service looks for its
        // files.
        _formsDir = QDir(_storage.path()).filePath(QStringLiteral("2025/forms"));
        writeFile(_formsDir + QStringLiteral("/Ф11.txt"), kMapping.toUtf8());
        writeFile(_formsDir + QStringLiteral("/Ф11.docx"), templateBytes());
        setExportTempDirectoryForTesting(_temp.path());
        // Reads _openerWorks at the time of the call, so a test can make the opener fail halfway
        // through.
        setOsFileOpener([this](const QString &path) {
            _opened.append(path);
            return _openerWorks;
        });
        _service = std::make_unique<FormPrintService>(_stores->print(), _stores->store());
        // A fixed clock keeps the date and time in the output the same on every run, which the
        // golden file relies on.
        _service->setClockForTesting([] { return QDateTime(QDate(2026, 1, 15), QTime(9, 8, 7)); });
    }

    void TearDown() override
    {
        // The opener holds a pointer to this fixture and must not outlive it.
        setOsFileOpener({});
        setExportTempDirectoryForTesting({});
    }

    FormPrintArgs args(FormPrintKind kind, qint64 hospitalId) const
    {
        FormPrintArgs a;
        a.storageRoot = _storage.path();
        // SetUp puts no files here; the layout and the template exist only under the storage root.
        a.appRoot = _temp.path() + QStringLiteral("/app");
        a.year = 2025;
        a.hospitalId = hospitalId;
        a.unitTitle = QStringLiteral("ЦРБ Северная");
        a.formId = _stores->year().ids().formF11;
        a.formName = QStringLiteral("Ф11");
        a.kind = kind;
        return a;
    }

    // Needs at least one opened file, as last() may not be called on an empty list.
    QString openedXml() const { return readFormPrintDocumentXml(readFile(_opened.last())); }

    // Returns a fixed text when the print succeeds, so a failure that did not happen shows up as a
    // readable mismatch.
    QString failureOf(const FormPrintArgs &a)
    {
        try {
            _service->run(a);
        } catch (const FormPrintException &e) {
            return e.message();
        }
        return QStringLiteral("no failure");
    }

    std::unique_ptr<FormDataPrintTestStores> _stores;
    QTemporaryDir _storage;
    QTemporaryDir _temp;
    QString _formsDir;
    QStringList _opened;
    bool _openerWorks = true;
    // Declared last and therefore destroyed first, while the stores it was built from still exist.
    std::unique_ptr<FormPrintService> _service;
};

} // namespace

TEST_P(FormPrintServiceTest, DraftPutsTheStoredFiguresIntoTheTemplateTables)
{
    QList<FormPrintProgress> seen;
    FormPrintArgs a = args(FormPrintKind::draft, _stores->year().ids().orgNorthHospital);
    a.onProgress = [&](const FormPrintProgress &p) { seen.append(p); };
    const FormPrintOutcome outcome = _service->run(a);
    EXPECT_FALSE(outcome.officialChanged);
    EXPECT_TRUE(outcome.unopenedBytes.isEmpty());
    ASSERT_EQ(_opened.size(), 1);
    EXPECT_TRUE(QFileInfo(_opened[0]).fileName().startsWith(QStringLiteral("orvanta_control_errors_Ф11_ЦРБ Северная_")));
    const QString xml = openedXml();
    // Word cells of the first table: rows 2..4, cells 2..3.
    const QString expected[] = {QStringLiteral("10"), QStringLiteral("3"), QStringLiteral("6"),
                                QStringLiteral("2"),  QStringLiteral("4"), QStringLiteral("1")};
    // Tests only that each figure is present, in the exact markup of a filled cell; the golden
    // file of the official print also pins the positions.
    for (const QString &v : expected)
        EXPECT_TRUE(xml.contains(QStringLiteral("<w:t xml:space=\"preserve\">%1</w:t>").arg(v))) << v.toStdString();
    // The header of the second table must survive, since its block starts one row lower.
    EXPECT_EQ(readWordTableCellText(xml, 2), QStringLiteral("штатные"));
    // The second table's figures appear with two decimals, unlike the whole numbers of the first.
    EXPECT_TRUE(xml.contains(QStringLiteral(">12,50</w:t>")));
    EXPECT_TRUE(xml.contains(QStringLiteral(">11,25</w:t>")));
    ASSERT_GE(seen.size(), 5);
    EXPECT_EQ(seen.first().text, QStringLiteral("Подготовка…"));
    const auto filling = std::find_if(seen.begin(), seen.end(),
                                      [](const auto &p) { return p.text == QStringLiteral("Заполнение таблиц…"); });
    ASSERT_NE(filling, seen.end());
    // The total counts the cells of both layout lines, 6 and 2.
    EXPECT_EQ(filling->total, 8);
}

TEST_P(FormPrintServiceTest, OfficialPrintoutIsStoredOnceAndReportsLaterChanges)
{
    const auto &ids = _stores->year().ids();
    const FormPrintArgs a = args(FormPrintKind::official, ids.orgNorthHospital);
    // Asked before the first print, so that the path found afterwards is known to come from this
    // run.
    EXPECT_FALSE(findOfficialFormPrintDoc(a));
    const FormPrintOutcome first = _service->run(a);
    const QString path = QDir(_storage.path()).filePath(QStringLiteral("2025/Report/Ф11 ЦРБ Северная 2025.docx"));
    EXPECT_EQ(first.officialPath, path);
    EXPECT_EQ(findOfficialFormPrintDoc(a), path);
    EXPECT_FALSE(first.officialChanged);
    const QByteArray stored = readFile(path);
    const QString xml = readFormPrintDocumentXml(stored);

    expectGoldenFile(QStringLiteral("features/form_printing/golden/official_document.xml"), xml.toUtf8());

    // Prints again from unchanged figures: the stored file is opened as it is, and its bytes are
    // compared to show that nothing was written.
    EXPECT_FALSE(_service->run(a).officialChanged);
    EXPECT_EQ(readFile(path), stored);
    // Changes one figure from 6 to 7. Putting the 6 back further down clears the warning, so the
    // comparison is between the stored printout and the figures of the moment, not a record of
    // edits.
    _stores->year().setCellAt(ids.orgNorthHospital, ids.tableF11_1000, 2, 3, 7);
    EXPECT_TRUE(_service->run(a).officialChanged);
    EXPECT_EQ(readFile(path), stored) << "a reopened printout is never rewritten";
    _stores->year().setCellAt(ids.orgNorthHospital, ids.tableF11_1000, 2, 3, 6);
    EXPECT_FALSE(_service->run(a).officialChanged);
    // One for each of the four runs, the reopened printouts included.
    EXPECT_EQ(_opened.size(), 4);

    _openerWorks = false;
    // An official print that can't be opened fails with the path of the stored file, whereas a
    // draft hands its bytes back to the caller.
    EXPECT_EQ(failureOf(a), QStringLiteral("Не удалось открыть файл %1").arg(path));
    // The change warning does not depend on the opener.
    _stores->year().setCellAt(ids.orgNorthHospital, ids.tableF11_1000, 2, 3, 7);
    EXPECT_EQ(failureOf(a), QStringLiteral("Внимание! После печати формы в нее были внесены изменения!\n"
                                           "Не удалось открыть файл %1")
                                .arg(path));
}

TEST_P(FormPrintServiceTest, FailuresNameWhatIsMissing)
{
    const auto &ids = _stores->year().ids();
    // This organisation has no stored figures, hence 0 cells. The message gives the layout's names
    // in normalised form and the form's own names as stored, so the two can be compared.
    EXPECT_EQ(failureOf(args(FormPrintKind::draft, ids.orgNorthClinic)),
              QStringLiteral("В шаблон не попали данные таблиц (ячеек в БД: 0). Макет: 1000, 2000. Таблицы формы: "
                             "(1000), (2000)."));
    FormPrintArgs noTables = args(FormPrintKind::draft, ids.orgNorthHospital);
    // No layout or template exists for this form either, yet the message speaks of tables: that
    // check comes before the search for files.
    noTables.formId = _stores->year().addForm(QStringLiteral("Ф50"), QStringLiteral("Пустая"), 9);
    noTables.formName = QStringLiteral("Ф50");
    EXPECT_EQ(failureOf(noTables), QStringLiteral("У формы Ф50 нет таблиц"));

    // Points at Word table 5 in a template with 2. The 6 cells of the block are worked out, but
    // none can be placed, and that is an error rather than an empty printout.
    writeFile(_formsDir + QStringLiteral("/Ф11.txt"), "5,1,1,(1000),3,1,4,3\n");
    EXPECT_EQ(failureOf(args(FormPrintKind::draft, ids.orgNorthHospital)),
              QStringLiteral("Макет рассчитал 6 ячеек, но в шаблоне не найдена ни одна (таблиц Word: 2). Если шаблон "
                             "в формате .doc, положите рядом Ф11.docx, сохранённый из Microsoft Word."));
    // The layout from the step above is still there, so removing the template alone is enough for
    // this failure.
    QFile::remove(_formsDir + QStringLiteral("/Ф11.docx"));
    EXPECT_EQ(failureOf(args(FormPrintKind::draft, ids.orgNorthHospital)),
              QStringLiteral("Не найдены файлы печати Ф11.txt и Ф11.docx/.doc (каталог forms за 2025 год)."));
    // None of the failures may have handed a file to the opener.
    EXPECT_TRUE(_opened.isEmpty());
}

TEST_P(FormPrintServiceTest, DebugProtocolCancelAndAnUnopenedDocument)
{
    const auto &ids = _stores->year().ids();
    // The debug print reads no figures: an organisation without any still
    // gets every label.
    _service->run(args(FormPrintKind::debug, ids.orgNorthClinic));
    // Row and column in a label are those of the form's table: this one stands in Word cell 2 but
    // says column 3, where the block starts in the model.
    EXPECT_TRUE(openedXml().contains(QStringLiteral("(1000)(1) стр:1 гр:3")));
    EXPECT_TRUE(openedXml().contains(QStringLiteral("\u201C(2000)\u201D(2) стр:1 гр:2")));

    _service->run(args(FormPrintKind::protocol, ids.orgNorthHospital));
    const QString protocol = openedXml();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Протокол печати Ф11")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Учреждение - ЦРБ Северная")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Форма в целом")));

    int checks = 0;
    FormPrintArgs cancelled = args(FormPrintKind::draft, ids.orgNorthHospital);
    // The first three checks let the print go on and the fourth stops it, so the run is
    // interrupted after it has begun.
    cancelled.isCancelled = [&] { return ++checks > 3; };
    EXPECT_THROW(_service->run(cancelled), FormPrintCancelled);
    // The debug and protocol prints; the cancelled one opened nothing.
    EXPECT_EQ(_opened.size(), 2);

    _openerWorks = false;
    // A draft is not stored, so when the opener refuses, the document comes back as bytes with a
    // suggested name that the caller can use to save it.
    const FormPrintOutcome unopened = _service->run(args(FormPrintKind::draft, ids.orgNorthHospital));
    EXPECT_FALSE(unopened.unopenedBytes.isEmpty());
    EXPECT_EQ(unopened.suggestedFileName, QStringLiteral("Ф11_ЦРБ Северная_2025.docx"));
}

// The suffix puts the kind of store into the test's name, so a failure shows which one it came
// from.
INSTANTIATE_TEST_SUITE_P(Stores, FormPrintServiceTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "local" : "remote"; });

// The old Word format goes through the office suite; CI installs it.
TEST(FormPrintDocConversion, DocTemplateIsConvertedAndFilled)
{
    const auto soffice = DocToDocxConverter::findLibreOfficeSoffice();
    // A missing office suite fails the test instead of skipping it.
    ASSERT_TRUE(soffice) << "the office suite is part of the set-up";
    QTemporaryDir dir;
    const QString docx = dir.filePath(QStringLiteral("src.docx"));
    writeFile(docx, templateBytes());
    // A profile of its own keeps this run apart from an office instance already using the default
    // profile.
    QTemporaryDir profile;
    QProcess make;
    make.start(*soffice, {QStringLiteral("-env:UserInstallation=%1/").arg(QUrl::fromLocalFile(profile.path()).toString()),
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("doc"),
                          QStringLiteral("--outdir"), dir.path(), docx});
    ASSERT_TRUE(make.waitForFinished(180000));
    const QString doc = dir.filePath(QStringLiteral("src.doc"));
    // waitForFinished also returns true when the process ends with an error, so the file itself
    // has to be checked.
    ASSERT_TRUE(QFileInfo(doc).isFile());

    const QByteArray converted = DocToDocxConverter().convertDocToDocx(doc);
    const QString xml = readFormPrintDocumentXml(converted);
    // The text passes through two conversions, so the table count and one known word are checked
    // loosely and not the exact XML.
    EXPECT_GE(countWordTables(xml), 1);
    EXPECT_TRUE(collectWordText(xml).contains(QStringLiteral("Должности")));
    const auto filled = applyFormPrintFillsToDocxBytes(converted, {{1, 2, 2, QStringLiteral("10")}});
    EXPECT_EQ(filled.written, 1);
}

TEST(FormPrintDocConversion, AConversionOverItsLimitIsStoppedAndReported)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("fake-soffice"));
    // exec puts sleep in the place of the shell, so stopping the process stops the sleep as well
    // and leaves no child running.
    writeFile(script, "#!/bin/sh\nexec sleep 60\n");
    // writeFile creates the script without the right to execute it.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString doc = dir.filePath(QStringLiteral("a.doc"));
    writeFile(doc, "x");
    DocToDocxConverter::setSofficeOverrideForTesting(script);
    try {
        // The limit is 300 ms against a sleep of 60 seconds, so the time runs out long before the
        // script could end.
        DocToDocxConverter(300).convertDocToDocx(doc);
        ADD_FAILURE();
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("LibreOffice не завершил конвертацию"))) << e.message().toStdString();
    }
    // Rewriting the file keeps its permissions, so it can still be run. This time it fails at
    // once, and the limit of 30 seconds plays no part.
    writeFile(script, "#!/bin/sh\necho broken >&2\nexit 3\n");
    try {
        DocToDocxConverter(30000).convertDocToDocx(doc);
        ADD_FAILURE();
    } catch (const AppError &e) {
        // The message carries the exit code and what the process wrote to its error output,
        // without the trailing newline.
        EXPECT_EQ(e.message(), QStringLiteral("LibreOffice не смог конвертировать .doc в .docx (код 3): broken"));
    }
    // The override is static and would otherwise apply to later conversions in the same process.
    DocToDocxConverter::setSofficeOverrideForTesting({});
}
