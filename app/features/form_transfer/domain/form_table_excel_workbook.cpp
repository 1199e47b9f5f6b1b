/*
 * Turns sheet specs into the bytes of one xlsx book through libxlsxwriter. The builder names a
 * scratch file, gives each spec with a non-empty grid its own worksheet and SheetWriter, closes
 * the book so that the library writes it to disk, and reads it back. A SheetWriter first gathers
 * titles and figures in one map of cells, then emits the framed grid, the cells beyond it and the
 * merged ranges, in that order. Addresses are 1-based in that map and become 0-based at the
 * library calls; stored value addresses lie one row and one column further.
 */
#include "features/form_transfer/domain/form_table_excel_workbook.h"

#include "core/utils/app_error.h"
#include "core/utils/number_text.h"
#include "shared/services/export/export_text_cleaners.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include "shared/services/export/xlsxwriter_library.h"
#include "shared/services/export/export_file_service.h"

#include <algorithm>
#include <cmath>

namespace {

// present stays false for cells that have no style of their own; format() then ignores the other
// fields and sets at most the frame.
struct CellStyle {
    bool present = false;
    QString numberFormat;
    QString horizontal; // "L", "C", "R"
    QString vertical;   // "T", "C", "B"
    bool wrap = false;
    bool bold = false;
    bool italic = false;
    int size = 0;
    int rotation = 0;
    QString fontName;

    // Every field takes part, and the frame too, because two styles with equal keys share one
    // format object.
    QString key(bool border) const
    {
        return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11")
            .arg(present)
            .arg(numberFormat, horizontal, vertical)
            .arg(wrap)
            .arg(bold)
            .arg(italic)
            .arg(size)
            .arg(rotation)
            .arg(fontName)
            .arg(border);
    }
};

struct Cell {
    enum Kind { none, text, number } kind = none;
    QString textValue;
    double numberValue = 0.0;
    CellStyle style;
};

struct Merge {
    int r1, c1, r2, c2; // 1-based sheet rows and columns
};

// Fills one worksheet and is used once per sheet. It owns neither pointer: the sheet and the
// formats belong to the workbook, which frees them on close.
class SheetWriter {
public:
    SheetWriter(lxw_workbook *workbook, lxw_worksheet *sheet) : _workbook(workbook), _sheet(sheet) {}

    void write(const FormExcelSheetSpec &spec);

private:
    lxw_format *format(const CellStyle &style, bool border);
    void emitCell(int row, int col, const Cell &cell, lxw_format *fmt);

    lxw_workbook *_workbook;
    lxw_worksheet *_sheet;
    QHash<QString, lxw_format *> _formats;
};

lxw_format *SheetWriter::format(const CellStyle &style, bool border)
{
    const QString key = style.key(border);
    // Cells alike in style reuse one format, so the number of formats follows the number of
    // styles, not of cells.
    if (auto it = _formats.find(key); it != _formats.end())
        return *it;
    lxw_format *f = xlsxLib().workbook_add_format(_workbook);
    // Unset fields are left alone, which keeps the library's defaults, such as its font and size.
    if (style.present) {
        if (!style.numberFormat.isEmpty())
            xlsxLib().format_set_num_format(f, style.numberFormat.toUtf8().constData());
        if (!style.horizontal.isEmpty())
            xlsxLib().format_set_align(f, style.horizontal == QLatin1String("C")   ? LXW_ALIGN_CENTER
                                 : style.horizontal == QLatin1String("R") ? LXW_ALIGN_RIGHT
                                                                          : LXW_ALIGN_LEFT);
        if (!style.vertical.isEmpty())
            xlsxLib().format_set_align(f, style.vertical == QLatin1String("C")   ? LXW_ALIGN_VERTICAL_CENTER
                                 : style.vertical == QLatin1String("B") ? LXW_ALIGN_VERTICAL_BOTTOM
                                                                        : LXW_ALIGN_VERTICAL_TOP);
        if (style.wrap)
            xlsxLib().format_set_text_wrap(f);
        if (style.bold)
            xlsxLib().format_set_bold(f);
        if (style.italic)
            xlsxLib().format_set_italic(f);
        if (style.size > 0)
            xlsxLib().format_set_font_size(f, style.size);
        if (style.rotation != 0)
            xlsxLib().format_set_rotation(f, int16_t(style.rotation));
        if (!style.fontName.isEmpty())
            xlsxLib().format_set_font_name(f, style.fontName.toUtf8().constData());
    }
    if (border) {
        xlsxLib().format_set_border(f, LXW_BORDER_THIN);
        xlsxLib().format_set_border_color(f, 0x000000);
    }
    _formats.insert(key, f);
    return f;
}

void SheetWriter::emitCell(int row, int col, const Cell &cell, lxw_format *fmt)
{
    const lxw_row_t r = lxw_row_t(row - 1);
    const lxw_col_t c = lxw_col_t(col - 1);
    switch (cell.kind) {
    case Cell::text:
        xlsxLib().worksheet_write_string(_sheet, r, c, cell.textValue.toUtf8().constData(), fmt);
        break;
    case Cell::number:
        xlsxLib().worksheet_write_number(_sheet, r, c, cell.numberValue, fmt);
        break;
    case Cell::none:
        // libxlsxwriter ignores a blank without a format, so it is the format that makes an empty
        // cell show its frame.
        xlsxLib().worksheet_write_blank(_sheet, r, c, fmt);
        break;
    }
}

void SheetWriter::write(const FormExcelSheetSpec &spec)
{
    const FormTableLayoutForEntry &layout = spec.layout;
    QMap<QPair<int, int>, Cell> cells; // 1-based (row, column)
    QSet<QPair<int, int>> covered;
    QList<Merge> merges;

    Cell title;
    title.kind = Cell::text;
    title.textValue = sanitizeOfficeOpenXmlText(spec.titleText);
    // This goes in first so that a title cell anchored at row 1, column 1 replaces it:
    // QMap::insert overwrites an existing key.
    cells.insert({1, 1}, title);

    // Keys are 1-based; one below 1 would wrap round when cast to the library's unsigned column
    // type.
    for (auto it = layout.columnWidthsByIndex.begin(); it != layout.columnWidthsByIndex.end(); ++it)
        if (it.key() >= 1)
            xlsxLib().worksheet_set_column(_sheet, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1),
                                 formExcelColumnWidth(it.value()), nullptr);
    for (auto it = layout.rowHeightsByIndex.begin(); it != layout.rowHeightsByIndex.end(); ++it)
        if (it.key() >= 1)
            xlsxLib().worksheet_set_row(_sheet, lxw_row_t(it.key() - 1), it.value(), nullptr);

    for (const TableTitleCell &t : spec.titles) {
        if (layout.isTitleCover(int(t.rowIndex), int(t.colIndex)))
            continue;
        // The merge end may lie before or after the title's own cell, so the smaller row and
        // column form the anchor. An end below 1 drops the title, so an unmerged one has to carry
        // its own address as the end.
        const int ar = int(std::min(t.rowIndex, t.mergeToRow));
        const int ac = int(std::min(t.colIndex, t.mergeToCol));
        if (ar < 1 || ac < 1)
            continue;
        Cell cell;
        cell.kind = Cell::text;
        cell.textValue = sanitizeOfficeOpenXmlText(FormTableLayoutForEntry::normalizeTitleText(t.text));
        CellStyle &s = cell.style;
        s.present = true;
        s.numberFormat = QStringLiteral("@");
        const QString h = t.alignHorizontal.toUpper();
        // Unknown letters fall back to left, and below to top; a vertical J is taken as centre.
        s.horizontal = h == QLatin1String("C") ? h : h == QLatin1String("R") ? h : QStringLiteral("L");
        const QString v = t.alignVertical.toUpper();
        s.vertical = (v == QLatin1String("C") || v == QLatin1String("J")) ? QStringLiteral("C")
            : v == QLatin1String("B")                                    ? v
                                                                         : QStringLiteral("T");
        s.wrap = true;
        s.bold = t.fontBold;
        s.italic = t.fontItalic;
        s.size = int(t.fontSize);
        s.rotation = t.orientation == 1 ? 90 : 0;
        s.fontName = sanitizeOfficeOpenXmlText(t.fontName.trimmed());
        cells.insert({ar, ac}, cell);
        const int er = int(std::max(t.rowIndex, t.mergeToRow));
        const int ec = int(std::max(t.colIndex, t.mergeToCol));
        // For a title at row 1, column 2 merged to row 2, column 4, the anchor is B1, the other
        // five cells go into covered and the merge is B1:D2.
        if (er != ar || ec != ac) {
            for (int r = ar; r <= er; ++r)
                for (int c = ac; c <= ec; ++c)
                    if (r != ar || c != ac)
                        covered.insert({r, c});
            merges.append({ar, ac, er, ec});
        }
    }

    for (auto it = spec.values.begin(); it != spec.values.end(); ++it) {
        const QString &key = it.key();
        const qsizetype sep = key.indexOf(u'_');
        if (sep < 1)
            continue;
        bool okC = false, okR = false;
        const int column = key.left(sep).toInt(&okC);
        const int row = key.mid(sep + 1).toInt(&okR);
        // The smallest usable address is 2_2, which lands in A1; 3_5 lands in row 4, column 2.
        if (!okC || !okR || column < 2 || row < 2)
            continue;
        Cell cell;
        cell.kind = Cell::number;
        cell.numberValue = it.value();
        cell.style.present = true;
        // The format only governs display: 2.5 in a table that isn't floatType shows as 3 but
        // stays 2.5 in the cell.
        cell.style.numberFormat = spec.floatType ? QStringLiteral("0.00") : QStringLiteral("0");
        cells.insert({row - 1, column - 1}, cell);
    }

    // Merged areas are kept out of the loops below, since worksheet_merge_range writes the anchor
    // text and formats the other cells itself.
    QSet<QPair<int, int>> mergeAnchors;
    for (const Merge &m : merges)
        mergeAnchors.insert({m.r1, m.c1});
    const int rows = std::max(layout.totalRows, 0);
    const int cols = std::max(layout.totalColumns, 0);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (!covered.contains({r, c}) && !mergeAnchors.contains({r, c})) {
                // An address absent from the map yields a default Cell, a blank without style, so
                // empty grid cells get their frame as well.
                const Cell cell = cells.value({r, c});
                emitCell(r, c, cell, format(cell.style, true));
            }
    // Cells outside the grid (a value beyond the last stored column) keep
    // their own style without a frame.
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const auto [r, c] = it.key();
        if ((r <= rows && c <= cols) || covered.contains({r, c}) || mergeAnchors.contains({r, c}))
            continue;
        emitCell(r, c, it.value(), it.value().style.present ? format(it.value().style, false) : nullptr);
    }
    for (const Merge &m : merges) {
        const Cell anchor = cells.value({m.r1, m.c1});
        xlsxLib().worksheet_merge_range(_sheet, lxw_row_t(m.r1 - 1), lxw_col_t(m.c1 - 1), lxw_row_t(m.r2 - 1),
                              lxw_col_t(m.c2 - 1), anchor.textValue.toUtf8().constData(),
                              format(anchor.style, true));
    }
}

} // namespace

int formExcelColumnWidth(double storedWidth)
{
    // A stored 56.25 gives 52.5 / 5.25 = 10, while a stored 3 rounds to 0 and is raised to 1; 255
    // is the widest column Excel allows.
    const double w = numtext::roundHalfAwayFromZero((storedWidth - 3.75) / 5.25, 0);
    return int(std::clamp(w, 1.0, 255.0));
}

// Returns nullopt when no spec leads to a sheet, and throws AppError when the book can't be
// created, written or read.
std::optional<QByteArray> buildFormExcelWorkbookBytes(const QList<FormExcelSheetSpec> &specs)
{
    if (specs.isEmpty())
        return std::nullopt;
    // Scratch in the program's private folder, removed when the bytes are read.
    QTemporaryDir dir(privateScratchTemplate(QStringLiteral("orvanta_book")));
    if (!dir.isValid())
        throw AppError::io(QStringLiteral("Не удалось создать временную папку для книги Excel"));
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    lxw_workbook *workbook = xlsxLib().workbook_new(path.toUtf8().constData());
    if (!workbook)
        throw AppError::io(QStringLiteral("Не удалось создать книгу Excel"));
    QSet<QString> used;
    int written = 0;
    for (const FormExcelSheetSpec &spec : specs) {
        if (spec.layout.totalColumns <= 0 || spec.layout.totalRows <= 0)
            continue;
        // The set is shared by the whole book, as Excel refuses two sheets of one name.
        const QString name = allocateUniqueExcelWorksheetName(spec.sheetName, used);
        lxw_worksheet *sheet = xlsxLib().workbook_add_worksheet(workbook, name.toUtf8().constData());
        if (!sheet)
            continue;
        SheetWriter(workbook, sheet).write(spec);
        ++written;
    }
    // Even an unused book has to be closed, since that is what frees it.
    if (written == 0) {
        // libxlsxwriter writes a default sheet on close; nothing of it is used.
        xlsxLib().workbook_add_worksheet(workbook, nullptr);
        xlsxLib().workbook_close(workbook);
        return std::nullopt;
    }
    // The library assembles the file here, so disk errors surface at this call; the workbook
    // pointer is dead afterwards, whatever the result.
    if (xlsxLib().workbook_close(workbook) != LXW_NO_ERROR)
        throw AppError::io(QStringLiteral("Не удалось сформировать книгу Excel"));
    // Declared after dir, the file is closed before the scratch folder is removed, which Windows
    // needs in order to delete it.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось прочитать книгу Excel: %1").arg(f.errorString()));
    return f.readAll();
}

// Gives nullopt for a layout without rows or columns, since the only sheet is then skipped.
std::optional<QByteArray> buildFormTableExcelBytes(const CellValueMap &values, bool floatType,
                                                   const FormTableLayoutForEntry &layout, const QString &titleText,
                                                   const QString &sheetName, const QList<TableTitleCell> &titles)
{
    FormExcelSheetSpec spec;
    spec.sheetName = sheetName;
    spec.titleText = titleText;
    spec.layout = layout;
    spec.titles = titles;
    spec.values = values;
    spec.floatType = floatType;
    return buildFormExcelWorkbookBytes({spec});
}
