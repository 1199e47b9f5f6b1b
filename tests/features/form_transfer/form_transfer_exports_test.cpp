/*
 * Runs the workbook exports, transfer files and fill reports on local and remote stores, and the
 * helpers behind them on hand-made input. The store cases share FormTransferStoresTest, which
 * opens the fixture year with its form data and print stores and adds a transfer store of the same
 * mode; figures go out as a workbook or file and are read back and compared with the stored ones.
 * Some output is compared byte for byte with golden files through expectGolden, and both modes are
 * held to the same file. The plain tests further down need no store.
 */
#include "../form_printing/form_data_print_contract.h"
#include "transfer_test_cells.h"
#include "core/utils/legacy_text.h"
#include "features/form_data_entry/data/form_entry_controls_check_service.h"
#include "features/form_transfer/data/fill_presence_report_service.h"
#include "features/form_transfer/data/form_excel_export_service.h"
#include "features/form_transfer/data/local_form_data_transfer_repository.h"
#include "features/form_transfer/data/remote_form_data_transfer_repository.h"
#include "features/form_transfer/data/repository_form_excel_export_source.h"
#include "features/form_transfer/domain/form_table_excel_import.h"
#include "features/form_transfer/domain/form_table_excel_workbook.h"
#include "features/form_transfer/domain/form_transfer_targets.h"
#include "shared/data/form_data_file_codec.h"
#include "shared/services/export/xlsx_workbook_reader.h"
#include "shared/services/export/zip_bytes.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty bytes, so a missing golden file shows up as a failed
// comparison and not as an error of its own.
QByteArray readGolden(const QString &name)
{
    QFile f(QStringLiteral(ORVANTA_SOURCE_DIR "/tests/features/form_transfer/golden/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The golden file, written anew when ORVANTA_UPDATE_GOLDEN is set.
void expectGolden(const QString &name, const QByteArray &actual)
{
    const QString path = QStringLiteral(ORVANTA_SOURCE_DIR "/tests/features/form_transfer/golden/") + name;
    // With the variable set, to whatever value, the actual bytes are written first and then
    // compared with themselves. f closes at the end of this block, which hands the bytes over
    // before readGolden opens the file.
    if (qEnvironmentVariableIsSet("ORVANTA_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(actual);
    }
    EXPECT_EQ(actual, readGolden(name)) << name.toStdString();
}

// gtest makes a new fixture object for each test, so SetUp builds both stores anew each time. The
// transfer store gets its cells from the client when there is one, otherwise from the year's two
// databases.
class FormTransferStoresTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        _stores = std::make_unique<FormDataPrintTestStores>(GetParam());
        if (OrvantaApiClient *client = _stores->entry().client())
            _transfer = std::make_unique<RemoteFormDataTransferRepository>(*client, remoteTransferCells(*client));
        else
            _transfer = std::make_unique<LocalFormDataTransferRepository>(
                _stores->year().main(), _stores->year().userData(), localTransferCells(_stores->year().main(), _stores->year().userData()));
    }
    void TearDown() override
    {
        // The transfer store was built over the client or the databases of _stores, so it has to
        // go before them.
        _transfer.reset();
        _stores.reset();
    }
    const FixtureYear::Ids &ids() { return _stores->year().ids(); }
    FormDataEntryRepository &store() { return _stores->store(); }
    FormDataPrintStore &print() { return _stores->print(); }
    FormDataTransferStore &transfer() { return *_transfer; }
    std::unique_ptr<FormDataPrintTestStores> _stores;
    std::unique_ptr<FormDataTransferStore> _transfer;
};

} // namespace

TEST_P(FormTransferStoresTest, CurrentUnitWorkbookHoldsASheetPerTableWithTheStoredFigures)
{
    RepositoryFormExcelExportSource source(store(), print());
    FormExcelExportService service(source);
    QList<QString> progress;
    const QByteArray bytes = service.exportEntireFormCurrentUnit(
        FormExcelDataSource::hospital, ids().formF11, QStringLiteral("Ф11"), QStringLiteral("ЦРБ Северная"), 2025,
        ids().orgNorthHospital, std::nullopt, [&](const QString &t, int, int) { progress.append(t); });
    const XlsxWorkbookReader book(bytes);
    EXPECT_EQ(book.sheetNames(), (QStringList{QStringLiteral("(1000)"), QStringLiteral("(2000)")}));
    EXPECT_EQ(progress.last(), QStringLiteral("Формирование книги…"));
    // Stored (column 4, row 4) sits in sheet row 3, column 3 (1-based), i.e. C3.
    EXPECT_EQ(book.sheets()[0].text(2, 2), QStringLiteral("10"));
    expectGolden(QStringLiteral("current_unit_sheet1.xml"), readZipEntry(bytes, QStringLiteral("xl/worksheets/sheet1.xml")));

    // The summary source takes the report's id and no organisation. Its 18 in C3, where the
    // organisation has 10, tells that the report's figures were used.
    const QByteArray summary = service.exportEntireFormCurrentUnit(FormExcelDataSource::summary, ids().formF11,
                                                                   QStringLiteral("Ф11"), QStringLiteral("Свод"), 2025,
                                                                   std::nullopt, ids().summaryReport);
    EXPECT_EQ(XlsxWorkbookReader(summary).sheets()[0].text(2, 2), QStringLiteral("18"));

    const qint64 formWithoutTables = _stores->year().addForm(QStringLiteral("Ф77"), QStringLiteral("Пустая"), 5);
    // In the second row an organisation is given but no report, and for a summary it does not
    // stand in for one. In the third the message says Ф11 although the form is Ф77, because the
    // name comes from the call and not from the form's id.
    const struct {
        FormExcelDataSource source;
        std::optional<qint64> hospital;
        std::optional<qint64> summary;
        qint64 formId;
        const char *message;
    } failures[] = {
        {FormExcelDataSource::hospital, std::nullopt, std::nullopt, ids().formF11, "Не указано учреждение для выгрузки"},
        {FormExcelDataSource::summary, 1, std::nullopt, ids().formF11, "Не указан свод для выгрузки"},
        {FormExcelDataSource::hospital, 1, std::nullopt, formWithoutTables, "У формы Ф11 нет таблиц"},
    };
    // No exception at all is a failure too, hence ADD_FAILURE after the call; an exception of
    // another type is not caught here.
    for (const auto &f : failures) {
        try {
            service.exportEntireFormCurrentUnit(f.source, f.formId, QStringLiteral("Ф11"), QStringLiteral("x"), 2025,
                                                f.hospital, f.summary);
            ADD_FAILURE() << f.message;
        } catch (const FormExcelExportException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(f.message));
        }
    }
}

// Names must stay apart where units share a title: a workbook's stem gets the organisation's id, a
// sheet within one workbook a running number. The first of the pair keeps the plain title.
TEST_P(FormTransferStoresTest, PerUnitExportsKeepEveryWorkbookAndTheTableExportASheetPerUnit)
{
    RepositoryFormExcelExportSource source(store(), print());
    FormExcelExportService service(source);
    // Two organisations of one title would give one stem: each keeps its workbook.
    const QList<FormExcelIncomingUnit> units{{ids().orgNorthHospital, QStringLiteral("Больница")},
                                             {ids().orgSouthHospital, QStringLiteral("Больница")}};
    const auto books = service.exportEntireFormIncomingUnits(ids().formF11, QStringLiteral("Ф11"), units, 2025);
    ASSERT_EQ(books.size(), 2);
    EXPECT_EQ(books[0].fileStem, QStringLiteral("Ф11 - Больница"));
    EXPECT_EQ(books[1].fileStem, QStringLiteral("Ф11 - Больница_%1").arg(ids().orgSouthHospital));

    const QByteArray table = service.exportTableByIncomingUnits(QStringLiteral("Ф11"), ids().tableF11_1000,
                                                                QStringLiteral("(1000)"), units, 2025);
    const XlsxWorkbookReader book(table);
    EXPECT_EQ(book.sheetNames(), (QStringList{QStringLiteral("Больница"), QStringLiteral("Больница_2")}));
    EXPECT_EQ(book.sheets()[1].text(2, 2), QStringLiteral("8"));

    // The callback answers false the first time and true the second, so the export is stopped once
    // under way and has to throw rather than hand back the workbooks done so far.
    int calls = 0;
    EXPECT_THROW(service.exportEntireFormIncomingUnits(ids().formF11, QStringLiteral("Ф11"), units, 2025, {},
                                                       [&] { return ++calls > 1; }),
                 FormExcelExportCancelled);
}

// Export and import must undo each other for a table: columns and rows are shifted by one on the
// way into the sheet and again on the way back.
TEST_P(FormTransferStoresTest, ATableReadBackFromItsWorkbookGivesTheStoredValues)
{
    const auto layout = store().loadTableLayout(ids().tableF11_1000);
    ASSERT_TRUE(layout);
    RepositoryFormExcelExportSource source(store(), print());
    const CellValueMap stored = store().loadCellValues(ids().orgNorthHospital, ids().tableF11_1000, 2025);
    const auto bytes = buildFormTableExcelBytes(stored, false, *layout, QStringLiteral("Ф11 (1000)"),
                                                formTableExcelSheetName(QStringLiteral("Ф11"), QStringLiteral("(1000)")),
                                                source.loadTableTitlesForExcelExport(ids().tableF11_1000));
    ASSERT_TRUE(bytes);
    // The sheet is named with Ф11 and asked for with ф11, so the import must not depend on the
    // letter case of the form's name.
    const auto read = importFormTableFromXlsxBytes(*bytes, QStringLiteral("ф11"), *layout, QStringLiteral("(1000)"));
    ASSERT_TRUE(read.ok) << read.message.toStdString();
    EXPECT_EQ(read.values, stored);
    EXPECT_EQ(read.skippedCells, 0);

    // Written back through the store, the table holds what the sheet held.
    store().replaceCellValuesForTable(read.values, ids().orgNorthClinic, ids().tableF11_1000, 2025);
    EXPECT_EQ(store().loadCellValues(ids().orgNorthClinic, ids().tableF11_1000, 2025), stored);
}

// A whole form's workbook names its sheets after the tables alone («(1000)»);
// each of its tables loads back all the same.
TEST_P(FormTransferStoresTest, EveryTableOfAFormWorkbookLoadsBack)
{
    RepositoryFormExcelExportSource source(store(), print());
    FormExcelExportService service(source);
    const QByteArray bytes = service.exportEntireFormCurrentUnit(
        FormExcelDataSource::hospital, ids().formF11, QStringLiteral("Ф11"), QStringLiteral("ЦРБ Северная"), 2025,
        ids().orgNorthHospital, std::nullopt);
    // (2000) is the second sheet, so the import has to find a sheet by its name; taking the first
    // one would pass for (1000) alone.
    for (const auto &[tableId, tableName] : {std::pair{ids().tableF11_1000, QStringLiteral("(1000)")},
                                             std::pair{ids().tableF11_2000, QStringLiteral("(2000)")}}) {
        SCOPED_TRACE(tableName.toStdString());
        const auto layout = store().loadTableLayout(tableId);
        ASSERT_TRUE(layout);
        const auto read = importFormTableFromXlsxBytes(bytes, QStringLiteral("Ф11"), *layout, tableName);
        ASSERT_TRUE(read.ok) << read.message.toStdString();
        EXPECT_EQ(read.values, store().loadCellValues(ids().orgNorthHospital, tableId, 2025));
    }
}

TEST_P(FormTransferStoresTest, AnOrganisationsTransferFileIsPinnedAndLoadsIntoAnotherOrganisation)
{
    const QByteArray ovd = transfer().exportHospitalOvdBytes(ids().orgNorthHospital, 2025);
    // One golden file serves both modes, so a local and a remote export of the organisation may
    // not differ, not even in the order of lines.
    expectGolden(QStringLiteral("north_hospital_2025.ovd"), ovd);
    transfer().importHospitalFromOvtText(false, ids().orgNorthClinic, {}, decodeBytes(ovd), false, 2025);
    EXPECT_EQ(store().loadCellValues(ids().orgNorthClinic, ids().tableF11_1000, 2025),
              store().loadCellValues(ids().orgNorthHospital, ids().tableF11_1000, 2025));
}

TEST_P(FormTransferStoresTest, FillPresenceFromTheDatabaseAndFromFiles)
{
    FillPresenceReportService service(print());
    const QList<OrganisationTreeNode> tree = store().loadAdministrationTree();
    QList<int> steps;
    const FillPresenceReport report = service.fromDatabase(
        tree, {}, [&](const FormEntryControlsCheckProgress &p) { steps.append(p.done); }, QStringLiteral("sub"), 2025);
    EXPECT_EQ(steps, (QList<int>{0, 1, 2}));
    EXPECT_EQ(report.subtitle, QStringLiteral("sub"));
    // ЦРБ Северная: (1000) 6 of 9 cells, (2000) 2 of 4.
    const auto north = std::find_if(report.lines.begin(), report.lines.end(),
                                    [](const auto &l) { return l.title == QStringLiteral("ЦРБ Северная"); });
    ASSERT_NE(north, report.lines.end());
    ASSERT_NE(north + 1, report.lines.end());
    // An organisation's heading is followed by its form line, here with 6 of 9 rounded to 67 and 2
    // of 4 giving 50.
    EXPECT_EQ(*(north + 1), (FillPresenceReportLine{QStringLiteral("Ф11"), QStringLiteral("(1000) - 67%, (2000) - 50%"), false}));
    const auto clinic = std::find_if(report.lines.begin(), report.lines.end(),
                                     [](const auto &l) { return l.title == QStringLiteral("Поликлиника №1"); });
    ASSERT_NE(clinic, report.lines.end());
    // The clinic has no figures: it keeps its heading but gets no form line, so what follows is
    // the end or the next heading.
    EXPECT_TRUE(clinic + 1 == report.lines.end() || (clinic + 1)->isSection);

    // The report from a file must reach the same percentages as the one from the database, here
    // for the very organisation the file was exported from.
    const QString text = decodeBytes(transfer().exportHospitalOvdBytes(ids().orgNorthHospital, 2025));
    const FillPresenceReport files =
        service.fromFiles({{QStringLiteral("Файл"), text, false}}, {}, {}, 2025);
    ASSERT_EQ(files.lines.size(), 2);
    EXPECT_EQ(files.lines[1].text, QStringLiteral("(1000) - 67%, (2000) - 50%"));
    EXPECT_THROW(service.fromFiles({{QStringLiteral("Файл"), text, false}}, [] { return true; }, {}, 2025),
                 FormEntryControlsCheckCancelled);
}

INSTANTIATE_TEST_SUITE_P(Stores, FormTransferStoresTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "local" : "remote"; });

// The layout has one header row and one side column in a 3 by 3 grid, which leaves B2:C3 for
// figures, stored at columns and rows 3 and 4.
TEST(FormTableExcelImport, FailuresAndSkippedTextCells)
{
    FormTableLayoutForEntry layout;
    layout.fixedColumns = 1;
    layout.fixedRows = 1;
    layout.totalColumns = 3;
    layout.totalRows = 3;
    // The bytes are empty too, yet the message is about the layout: a layout without a data area
    // is reported ahead of an unreadable workbook.
    EXPECT_EQ(importFormTableFromXlsxBytes({}, QStringLiteral("Ф1"), FormTableLayoutForEntry(), QStringLiteral("1")).message,
              QStringLiteral("Нет области данных для импорта"));
    EXPECT_TRUE(importFormTableFromXlsxBytes("junk", QStringLiteral("Ф1"), layout, QStringLiteral("1"))
                    .message.startsWith(QStringLiteral("Не удалось прочитать файл Excel: ")));

    FormExcelSheetSpec spec;
    spec.sheetName = QStringLiteral("Другой");
    spec.layout = layout;
    // Titles are placed inside the data area here so that the sheet holds text where the import
    // looks for figures: a word in B2 and a number written as text in C3.
    spec.titles = {TableTitleCell{.rowIndex = 2, .colIndex = 2, .mergeToRow = 2, .mergeToCol = 2,
                                  .text = QStringLiteral("Итого")},
                   TableTitleCell{.rowIndex = 3, .colIndex = 3, .mergeToRow = 3, .mergeToCol = 3,
                                  .text = QStringLiteral(" 1 234,5 ")}};
    // 4_3 is column 4, row 3, which is C2 in the sheet; 3_4 is B3.
    spec.values = {{QStringLiteral("4_3"), 7.0}, {QStringLiteral("3_4"), 1e-12}};
    const auto other = buildFormExcelWorkbookBytes({spec});
    ASSERT_TRUE(other);
    // The name looked for is the form's and the table's joined, Ф1 and 1 giving Ф11; the message
    // also lists the sheets that are there.
    EXPECT_EQ(importFormTableFromXlsxBytes(*other, QStringLiteral("Ф1"), layout, QStringLiteral("1")).message,
              QStringLiteral("Лист «Ф11» не найден. В книге: Другой"));

    spec.sheetName = formTableExcelSheetName(QStringLiteral("Ф1"), QStringLiteral("1"));
    const auto bytes = buildFormExcelWorkbookBytes({spec});
    const auto read = importFormTableFromXlsxBytes(*bytes, QStringLiteral("Ф1"), layout, QStringLiteral("1"));
    ASSERT_TRUE(read.ok);
    // «Итого» at B2 is skipped and named; the text «1 234,5» reads as a number; 1e-12 is not kept.
    EXPECT_EQ(read.values, (CellValueMap{{QStringLiteral("4_3"), 7.0}, {QStringLiteral("4_4"), 1234.5}}));
    EXPECT_EQ(read.skippedCells, 1);
    EXPECT_EQ(read.firstSkippedCell, QStringLiteral("B2"));
    EXPECT_EQ(formTableExcelImportNotice(read), QStringLiteral("Загружено значений: 2. Пропущено ячеек с текстом: 1 (первая — B2)"));
}

// Figures are taken from numbers and from text that reads as a number. A truth value must not
// become its 1, nor an error or a date a figure.
TEST(FormTableExcelImport, TruthErrorAndDateCellsAreNoFigures)
{
    FormTableLayoutForEntry layout;
    layout.fixedColumns = 1;
    layout.fixedRows = 1;
    layout.totalColumns = 4;
    layout.totalRows = 3;
    // A workbook as another program writes it: a truth value, an error value,
    // a date, a formula's text, a number without a type and one typed "n".
    const QByteArray sheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="2"><c r="B2" t="b"><v>1</v></c><c r="C2" t="e"><v>#DIV/0!</v></c><c r="D2" t="d"><v>2025-01-31</v></c></row>
<row r="3"><c r="B3" t="str"><f>"12,5"</f><v>12,5</v></c><c r="C3"><v>4</v></c><c r="D3" t="n"><v>2.5E-1</v></c></row>
</sheetData></worksheet>)";
    // Ф11 is the sheet name the import looks for with form Ф1 and table 1. rId1 ties the sheet to
    // its worksheet part through the relationships below.
    const QByteArray workbook = R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Ф11" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    const QByteArray rels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"
 Target="worksheets/sheet1.xml"/></Relationships>)";
    const QByteArray bytes = buildZipBytes({{QStringLiteral("xl/workbook.xml"), workbook},
                                            {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                                            {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}});
    const XlsxWorkbookReader reader(bytes);
    ASSERT_EQ(reader.sheets().size(), 1);
    const XlsxWorkbookReader::Sheet &read = reader.sheets()[0];
    using Kind = XlsxWorkbookReader::CellKind;
    EXPECT_EQ(read.kind(1, 1), Kind::boolean);
    EXPECT_EQ(read.kind(1, 2), Kind::error);
    EXPECT_EQ(read.kind(1, 3), Kind::date);
    EXPECT_EQ(read.kind(2, 1), Kind::text);
    EXPECT_EQ(read.kind(2, 2), Kind::number);
    EXPECT_EQ(read.kind(2, 3), Kind::number);

    // Row 2 of the sheet gives nothing. In row 3, B3 is the formula's text 12,5 with a decimal
    // comma, read as 12.5 and stored at 3_4; D3 is 2.5E-1, read as 0.25 and stored at 5_4.
    const auto result = importFormTableFromXlsxBytes(bytes, QStringLiteral("Ф1"), layout, QStringLiteral("1"));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.values, (CellValueMap{{QStringLiteral("3_4"), 12.5}, {QStringLiteral("4_4"), 4.0},
                                           {QStringLiteral("5_4"), 0.25}}));
    // Skipped cells count text that is no number; the truth, error and date cells are passed over
    // without being counted.
    EXPECT_EQ(result.skippedCells, 0);
}

// Some titles are chosen to be troublesome as path segments: Район/1 holds a separator, and ..
// means the parent folder.
TEST(FormTransferTargets, GroupLeavesIncomingUnitsAndSafePaths)
{
    OrganisationTreeNode a{1, QStringLiteral("А"), 0, {}};
    OrganisationTreeNode b{2, QStringLiteral("Б"), 0, {}};
    OrganisationTreeNode c{3, QStringLiteral(".."), 0, {}};
    OrganisationTreeNode sub1{10, QStringLiteral("Район/1"), 0, {a, b}};
    OrganisationTreeNode sub2{11, QStringLiteral(".."), 0, {c}};
    OrganisationTreeNode root{100, QStringLiteral("Область"), 0, {sub1, sub2}};
    const auto leaves = collectHospitalOvtExportLeaves(root);
    ASSERT_EQ(leaves.size(), 3);
    // The target keeps the titles of the groups above it as they are, slash included;
    // hospitalOvdExportPathSegments is what makes them fit for a path.
    EXPECT_EQ(leaves[1], (HospitalOvtExportTarget{2, QStringLiteral("Б"), {QStringLiteral("Область"), QStringLiteral("Район/1")}}));
    EXPECT_EQ(collectHospitalOvtExportLeaves(a), (QList<HospitalOvtExportTarget>{{1, QStringLiteral("А"), {}}}));

    EXPECT_EQ(hospitalOvdExportPathSegments(leaves[1], QStringLiteral("Годовой"), 2025),
              (QStringList{QStringLiteral("Область"), QStringLiteral("Район_1"), QStringLiteral("Б - Годовой - 2025.ovd")}));
    // No segment may climb out of the transfer-file folder.
    EXPECT_EQ(hospitalOvdExportPathSegments(leaves[2], QStringLiteral("Годовой"), 2025)[1], QStringLiteral("group"));
    // Reading the unit back out of a file name undoes hospitalOvdFileName, so the two must change
    // together.
    EXPECT_EQ(hospitalUnitFromFormDataFileName(hospitalOvdFileName(QStringLiteral("ЦРБ Северная"), QStringLiteral("Годовой"), 2025)),
              QStringLiteral("ЦРБ Северная"));

    const QList<OrganisationTreeNode> roots{root};
    // А shares Район/1 with Б, hence 2 units and not the 3 of the whole tree. When it has no
    // parent, as in the last check, it stands for itself.
    const auto fromLeaf = collectFormExcelIncomingUnitsFromAdminTree(roots, a);
    EXPECT_EQ(fromLeaf.size(), 2) << "a selected organisation stands for the organisations of its parent";
    EXPECT_EQ(collectFormExcelIncomingUnitsFromAdminTree(roots, root).size(), 3);
    EXPECT_EQ(collectFormExcelIncomingUnitsFromAdminTree({a}, a).size(), 1);
}

TEST(FillPresenceLines, PercentagesLineBreaksAndLookups)
{
    // Twelve tables of Ф7 with 3 cells each and 2 filled give 67%. The table of Ф8 has 0 cells but
    // 4 counted figures: it must show 0% and not divide by zero.
    QList<FillPresenceTableMeta> catalog;
    for (int i = 1; i <= 12; ++i)
        catalog.append({i, 7, QStringLiteral("Ф7"), QStringLiteral("(%1)").arg(i * 1000), 3});
    catalog.append({50, 8, QStringLiteral("Ф8"), QStringLiteral("(1)"), 0});
    QMap<qint64, qint64> counts;
    for (int i = 1; i <= 12; ++i)
        counts.insert(i, 2);
    counts.insert(50, 4);
    const auto lines = buildFillPresenceSectionLines(catalog, counts, QStringLiteral("ЛПУ"));
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].isSection);
    EXPECT_TRUE(lines[1].text.startsWith(QStringLiteral("(1000) - 67%, (2000) - 67%, "))) << lines[1].text.toStdString();
    // Twelve pieces do not fit one line of 150 characters: the form goes on in a second line.
    EXPECT_EQ(lines[2].title, QStringLiteral("Ф7"));
    // Joining the two lines again must give all twelve pieces, so none is lost or doubled where
    // the line breaks.
    EXPECT_EQ((lines[1].text + QStringLiteral(", ") + lines[2].text).count(QStringLiteral("67%")), 12);
    for (const auto &l : lines)
        EXPECT_LE(l.title.size() + l.text.size() + 3, 151) << l.text.toStdString();
    EXPECT_EQ(lines.last(), (FillPresenceReportLine{QStringLiteral("Ф8"), QStringLiteral("(1) - 0%"), false}));
    // Without figures the section is its heading alone; tables at zero are not listed.
    EXPECT_EQ(buildFillPresenceSectionLines(catalog, {}, QStringLiteral("Пусто")).size(), 1);

    // By name, the form is matched without regard to letter case or to spaces around it, unlike in
    // the transfer import, where ф11 finds no form.
    const auto byName = findFillPresenceTable(catalog, QStringLiteral(" ф7 "), QStringLiteral("(3000)"), false);
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->tableId, 3);
    // With true the form is looked up by its id, 7, and neither the quotes around the table's
    // number nor the missing brackets matter.
    const auto byKey = findFillPresenceTable(catalog, QStringLiteral("7"), QStringLiteral("\"3000\""), true);
    ASSERT_TRUE(byKey);
    EXPECT_EQ(byKey->tableId, 3);
    EXPECT_FALSE(findFillPresenceTable(catalog, QStringLiteral("x"), QStringLiteral("(3000)"), true));
    EXPECT_FALSE(findFillPresenceTable(catalog, QStringLiteral("Ф9"), QStringLiteral("(3000)"), false));
    // Day, month and time are padded to two digits, the year is written as it is: 987 and not
    // 0987.
    EXPECT_EQ(formatFillPresenceDateTime(QDateTime(QDate(987, 3, 4), QTime(5, 6, 7))), QStringLiteral("04.03.987 05:06:07"));

    const FillPresenceReport report{QStringLiteral("Справка о наличии информации в ЛПУ"), QStringLiteral("s"), lines};
    const auto bytes = buildFillPresenceReportExcelBytes(report);
    ASSERT_TRUE(bytes);
    const XlsxWorkbookReader book(*bytes);
    EXPECT_EQ(book.sheetNames(), QStringList{QStringLiteral("Справка")});
    // Counted from zero, this is C3, the heading of the text column; the first section's title
    // follows in B4.
    EXPECT_EQ(book.sheets()[0].text(2, 2), QStringLiteral("Заполнение таблиц"));
    EXPECT_EQ(book.sheets()[0].text(3, 1), QStringLiteral("ЛПУ"));
}
