/*
 * Builds workbooks from a small made-up table and reads them back, to pin where titles, figures,
 * merges and column widths land in the sheet. spec() supplies the table and mixes in figures that
 * have no place in its grid. Cells are checked through XlsxWorkbookReader with zero-based row and
 * column, merges and widths in the sheet's XML. The last test covers the width limits and the
 * input that gives no workbook.
 */
#include "features/form_transfer/domain/form_table_excel_workbook.h"

#include "shared/services/export/xlsx_workbook_reader.h"
#include "shared/services/export/zip_bytes.h"

#include <gtest/gtest.h>

namespace {

// A table of 2 header rows and 1 side column: grid 4 × 3.
FormExcelSheetSpec spec(const QString &sheet)
{
    FormExcelSheetSpec s;
    s.sheetName = sheet;
    s.titleText = QStringLiteral("Организация - Ф1 - (1000) - Коечный фонд");
    s.layout.fixedRows = 2;
    s.layout.fixedColumns = 1;
    s.layout.totalRows = 4;
    s.layout.totalColumns = 3;
    s.layout.columnWidthsByIndex = {{1, 40.0}, {2, 3.0}, {3, 2000.0}};
    s.layout.rowHeightsByIndex = {{1, 20.0}};
    TableTitleCell header;
    header.rowIndex = 1;
    header.colIndex = 2;
    header.mergeToRow = 1;
    header.mergeToCol = 3;
    // The leading U+FEFF must not reach the sheet: the test expects the bare text in B1.
    header.text = QStringLiteral("\uFEFFЧисло коек");
    header.alignHorizontal = QStringLiteral("c");
    s.layout.addTitleBlock(1, 2, 1, 3);
    TableTitleCell side;
    side.rowIndex = side.mergeToRow = 3;
    side.colIndex = side.mergeToCol = 1;
    side.text = QStringLiteral("Всего");
    s.titles = {header, side};
    // Stored addresses: column and row are grid index plus one.
    s.values = {{QStringLiteral("3_4"), 10}, {QStringLiteral("4_5"), 2.5}, {QStringLiteral("1_4"), 99},
                {QStringLiteral("x_4"), 7}, {QStringLiteral("3_1"), 5}};
    s.floatType = true;
    return s;
}

} // namespace

TEST(FormTableExcelWorkbookTest, GridValuesAndTitlesSitWhereTheTableHasThem)
{
    const auto bytes = buildFormExcelWorkbookBytes({spec(QStringLiteral("(1000)")), spec(QStringLiteral("(1000)"))});
    ASSERT_TRUE(bytes);
    const XlsxWorkbookReader book(*bytes);
    // Sheet names must differ within a workbook, so the second (1000) gets _2.
    EXPECT_EQ(book.sheetNames(), (QStringList{"(1000)", "(1000)_2"}));
    const auto &sheet = book.sheets().first();
    EXPECT_EQ(sheet.text(0, 0), QStringLiteral("Организация - Ф1 - (1000) - Коечный фонд"));
    EXPECT_EQ(sheet.text(0, 1), QStringLiteral("Число коек"));
    EXPECT_EQ(sheet.text(2, 0), QStringLiteral("Всего"));
    // The 10 is stored at 3_4, column 3 and row 4, which is grid column 2 and row 3 and so text(2,
    // 1) counted from zero.
    EXPECT_EQ(sheet.text(2, 1), QStringLiteral("10"));
    EXPECT_EQ(sheet.text(3, 2), QStringLiteral("2.5"));
    // Values at stored column 1 or row 1, and keys that are no address, are not written.
    EXPECT_EQ(sheet.cells.size(), 5);

    const QByteArray xml = readZipEntry(*bytes, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(xml.contains("<mergeCell ref=\"B1:C1\"/>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<col min=\"1\" max=\"1\" width=\"7")) << xml.constData();
    EXPECT_TRUE(xml.contains("<col min=\"2\" max=\"2\" width=\"1")) << xml.constData();
    EXPECT_TRUE(xml.contains("<col min=\"3\" max=\"3\" width=\"255")) << xml.constData();
}

TEST(FormTableExcelWorkbookTest, WidthsAndEmptyInput)
{
    EXPECT_EQ(formExcelColumnWidth(40), 7);
    EXPECT_EQ(formExcelColumnWidth(3), 1);
    EXPECT_EQ(formExcelColumnWidth(2000), 255);
    EXPECT_FALSE(buildFormExcelWorkbookBytes({}));
    FormExcelSheetSpec empty = spec(QStringLiteral("x"));
    // A table with no rows leaves nothing to write, so the result is empty as it is for an empty
    // list.
    empty.layout.totalRows = 0;
    EXPECT_FALSE(buildFormExcelWorkbookBytes({empty}));
}
