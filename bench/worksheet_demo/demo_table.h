/*
 * Fills an in-memory sheet in two steps: one batch writes values, styles and number formats, then
 * the caption style and the header merges are applied. The size constants are shared with callers,
 * which need the same counts for the grid's dimensions and frozen area. Numbers are computed from
 * row and column, so every call gives an equal table. The caller owns the returned data, while
 * column widths and row heights come as separate maps because they are passed to the view as
 * options.
 */
#pragma once

// The demonstration table: 5 merged header rows, 2 side columns and 300 × 60
// numbers shown in "0.00". Built at run time by the demo window and the
// benchmarks.

#include "worksheet/core/data/sparse_worksheet_data.h"

#include <QString>
#include <memory>

namespace worksheet_demo {

// Row 0 is the caption, 1 the sections, 2 their halves, 3 the column labels and 4 the column
// numbers. buildDemoTable writes these rows by literal index, so changing the constant alone does
// not move them.
constexpr int kHeaderRows = 5;
constexpr int kSideColumns = 2;
constexpr int kDataRows = 300;
// Must stay a multiple of 10, since headers are built in groups of ten: 60 gives 6 groups, but 65
// would leave the last five columns without headers.
constexpr int kDataColumns = 60;
constexpr int kRows = kHeaderRows + kDataRows;
constexpr int kColumns = kSideColumns + kDataColumns;

inline std::unique_ptr<worksheet::SparseWorksheetData> buildDemoTable()
{
    using namespace worksheet;
    auto data = std::make_unique<SparseWorksheetData>(kRows, kColumns);
    const CellStyle title = [] {
        CellStyle s;
        s.backgroundColor = 0xFFE8EEF7;
        s.textAlignment = CellTextAlignment::center;
        s.wrapText = true;
        BorderStyle thin;
        thin.width = 1;
        thin.lineStyle = BorderLineStyle::solid;
        thin.color = 0xFF7F8FA6;
        s.borders = CellBorders::all(thin);
        return s;
    }();
    // Starts as a copy of the header style, so the side columns keep the same borders.
    CellStyle side = title;
    side.textAlignment = CellTextAlignment::left;
    side.wrapText = false;
    side.backgroundColor = 0xFFF3F6FA;
    const CellFormat twoDecimals(CellFormatType::number, QStringLiteral("0.00"));
    data->batchUpdate([&](WorksheetDataBatch &batch) {
        batch.setCell(CellCoordinate(0, 0), CellValue::text(QStringLiteral("Таблица 1000. Сведения о деятельности медицинской организации")));
        batch.setCell(CellCoordinate(1, 0), CellValue::text(QStringLiteral("Наименование показателя")));
        batch.setCell(CellCoordinate(1, 1), CellValue::text(QStringLiteral("№ строки")));
        for (int group = 0; group < kDataColumns / 10; ++group) {
            // Group 0 covers columns 2 to 11 and group 5 covers 52 to 61. Its halves start at the
            // first and the sixth column.
            const int column = kSideColumns + group * 10;
            batch.setCell(CellCoordinate(1, column), CellValue::text(QStringLiteral("Раздел %1").arg(group + 1)));
            for (int part = 0; part < 2; ++part)
                batch.setCell(CellCoordinate(2, column + part * 5), CellValue::text(part == 0 ? QStringLiteral("Всего") : QStringLiteral("из них")));
            for (int k = 0; k < 10; ++k) {
                // Subtracting 1 skips the two side columns and counts from 1: sheet column 2 is
                // labelled 1 and column 61 is labelled 60.
                batch.setCell(CellCoordinate(3, column + k), CellValue::text(QStringLiteral("гр. %1").arg(column + k - 1)));
                batch.setCell(CellCoordinate(4, column + k), CellValue::number(column + k - 1));
            }
        }
        // Styles every header cell, including those the merges below will cover.
        for (int row = 0; row < kHeaderRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                batch.setStyle(CellCoordinate(row, column), title);
        for (int r = 0; r < kDataRows; ++r) {
            const int row = kHeaderRows + r;
            batch.setCell(CellCoordinate(row, 0), CellValue::text(QStringLiteral("Показатель %1").arg(r + 1)));
            // Pads to four digits, "0001" to "0300". The value is stored as text, so the leading
            // zeros remain.
            batch.setCell(CellCoordinate(row, 1), CellValue::text(QStringLiteral("%1").arg(r + 1, 4, 10, QChar(u'0'))));
            batch.setStyle(CellCoordinate(row, 0), side);
            batch.setStyle(CellCoordinate(row, 1), side);
            for (int c = 0; c < kDataColumns; ++c) {
                const CellCoordinate cell(row, kSideColumns + c);
                // Spreads values between 0 and about 14,285.57 without a random generator. For r =
                // 1 and c = 1 the sum 112,648 leaves 12,648, and a seventh of that shows as
                // 1806.86. The largest sum, 8,546,792, fits an int.
                batch.setCell(cell, CellValue::number(((r * 7919 + c * 104729) % 100000) / 7.0));
                batch.setFormat(cell, twoDecimals);
            }
        }
    });
    CellStyle caption = title;
    caption.textAlignment = CellTextAlignment::left;
    caption.wrapText = false;
    // Has to follow the batch, whose header loop gave this cell the centred style. Centring would
    // put the caption in the middle of a range 62 columns wide.
    data->setStyle(CellCoordinate(0, 0), caption);
    // Ranges are given as top row, left column, bottom row, right column. Each one starts at the
    // cell that received the text.
    data->mergeCells(CellRange(0, 0, 0, kColumns - 1));
    data->mergeCells(CellRange(1, 0, 4, 0));
    data->mergeCells(CellRange(1, 1, 4, 1));
    for (int group = 0; group < kDataColumns / 10; ++group) {
        const int column = kSideColumns + group * 10;
        // For group 0 this joins columns 2 to 11 in row 1, then 2 to 6 and 7 to 11 in row 2. Rows
        // 3 and 4 stay unmerged under the sections.
        data->mergeCells(CellRange(1, column, 1, column + 9));
        data->mergeCells(CellRange(2, column, 2, column + 4));
        data->mergeCells(CellRange(2, column + 5, 2, column + 9));
    }
    return data;
}

inline QHash<int, double> demoColumnWidths()
{
    // Keyed by column index, with entries for the two side columns only.
    QHash<int, double> widths;
    widths.insert(0, 220);
    widths.insert(1, 70);
    return widths;
}

inline QHash<int, double> demoRowHeights()
{
    QHash<int, double> heights;
    // Only the caption row is given a height of its own.
    heights.insert(0, 32);
    return heights;
}

} // namespace worksheet_demo
