/*
 * Fills a sparse worksheet store from one form table: title cells in the header rows and side
 * columns, numbers in the data area. Two of the build overloads differ only in how they look up a
 * stored value and share buildGrid, which writes the cells in one batch, plans the title merges,
 * moves text a merge would hide, and merges last. The third lays out a structure draft slot by
 * slot and merges nothing. The refresh methods later restyle cells of a finished store with the
 * same style helpers, so both must stay in step. Indices change base on the way: grid cells count
 * from 1, store cells from 0, and stored addresses are the grid's plus one.
 */
#include "features/form_data_entry/presentation/form_table_worksheet_data_builder.h"

#include "features/form_data_entry/domain/form_table_entry_number.h"
#include "worksheet/core/data/worksheet_data_batch.h"

#include <QHash>
#include <algorithm>
#include <vector>

using namespace worksheet;

namespace {

// No background leaves the cell without a fill of its own. The control tint refreshes compare a
// cell with exactly the two fields set here, so a field added here needs a matching check there,
// or old cells would keep their former look.
CellStyle dataCellStyle(std::optional<Argb> background)
{
    CellStyle style;
    style.backgroundColor = background;
    style.textAlignment = CellTextAlignment::left;
    return style;
}

} // namespace

// The code is matched without regard to case, so "r" and "R" both give right. Anything else, an
// empty code included, falls back to left.
CellTextAlignment FormTableWorksheetDataBuilder::headerHorizontalAlignmentFromDb(const QString &code)
{
    const QString c = code.toUpper();
    if (c == QLatin1String("C"))
        return CellTextAlignment::center;
    if (c == QLatin1String("R"))
        return CellTextAlignment::right;
    return CellTextAlignment::left;
}

// Here "C" means the middle and "B" the bottom; an empty or other code falls back to top, the same
// default buildGrid uses for a title without a code.
CellVerticalAlignment FormTableWorksheetDataBuilder::headerVerticalAlignmentFromDb(const QString &code)
{
    const QString c = code.toUpper();
    if (c == QLatin1String("C"))
        return CellVerticalAlignment::middle;
    if (c == QLatin1String("B"))
        return CellVerticalAlignment::bottom;
    return CellVerticalAlignment::top;
}

namespace {

// Takes the alignment codes as texts rather than reading them from the layout, so that buildGrid
// can pass codes it already has from a title record, while headerCellStyle looks them up by cell.
CellStyle titleCellStyle(const FormTableTitleCellStyle &title, const QString &horizontalCode, const QString &verticalCode)
{
    using Builder = FormTableWorksheetDataBuilder;
    CellStyle style;
    style.backgroundColor = Builder::kTitleBackground;
    style.textAlignment = Builder::headerHorizontalAlignmentFromDb(horizontalCode);
    style.verticalAlignment = Builder::headerVerticalAlignmentFromDb(verticalCode);
    BorderStyle side;
    side.color = Builder::kTitleBorder;
    side.width = 1.0;
    side.lineStyle = BorderLineStyle::solid;
    style.borders = CellBorders{side, side, side, side};
    style.wrapText = true;
    // One indent level counts as 4 units, so a title indent of 2 becomes 8.0. Zero or a negative
    // indent keeps the default of CellStyle.
    if (title.indent > 0)
        style.indent = title.indent * 4.0;
    return style;
}

} // namespace

// A given titleStyle replaces only the style the layout holds for the cell. The alignment codes
// are read from the layout in both cases.
CellStyle FormTableWorksheetDataBuilder::headerCellStyle(const FormTableLayoutForEntry &layout, int gridRow,
                                                         int gridColumn,
                                                         const std::optional<FormTableTitleCellStyle> &titleStyle)
{
    const FormTableTitleCellStyle title = titleStyle ? *titleStyle : layout.titleStyleFor(gridRow, gridColumn);
    return titleCellStyle(title, layout.titleHorizontalAlignCode(gridRow, gridColumn),
                          layout.titleVerticalAlignCode(gridRow, gridColumn));
}

TextRunStyle FormTableWorksheetDataBuilder::headerTitleTextStyle(const FormTableTitleCellStyle &style)
{
    TextRunStyle run;
    // The size is held between 6 and 96: a stored 0 gives 6, and 120 gives 96.
    run.fontSize = std::clamp(style.fontSize, 6, 96);
    // Without a stored font name the run keeps the default family of TextRunStyle.
    if (!style.fontName.isEmpty())
        run.fontFamily = style.fontName;
    run.fontWeight = style.fontBold ? 700 : 400;
    run.italic = style.fontItalic;
    run.lineHeight = 1.1;
    return run;
}

// The format governs how a figure is displayed; the builders store the value itself unrounded, so
// 2.5 in a table without floatType is still stored as 2.5.
QString FormTableWorksheetDataBuilder::numberFormatCode(const FormTableLayoutForEntry &layout)
{
    return layout.floatType ? QStringLiteral("0.00") : QStringLiteral("0");
}

namespace {

// storedAt(gridRow, gridColumn), both 1-based, gives the stored value of a
// data cell, 0 when none.
template <typename StoredAt>
std::unique_ptr<SparseWorksheetData> buildGrid(const StoredAt &storedAt, const FormTableWorksheetDataBuilder::TintFunction &tint,
                                               const FormTableLayoutForEntry &layout)
{
    using Builder = FormTableWorksheetDataBuilder;
    // A negative total counts as an empty grid, and the loops below then run zero times.
    const int rows = std::max(layout.totalRows, 0);
    const int columns = std::max(layout.totalColumns, 0);
    auto data = std::make_unique<SparseWorksheetData>(rows, columns);
    const CellFormat numberFormat(CellFormatType::number, Builder::numberFormatCode(layout));
    const QString leftCode = QStringLiteral("L"), topCode = QStringLiteral("T");
    const FormTableTitleCells &titles = layout.titleCells();
    const FormTableTitleCellStyle defaultStyle;
    // The grid style of a title block, made once for each distinct font,
    // alignment and indent: a few serve thousands of cells.
    QHash<quint64, CellStyle> titleStyles;
    // Holds the style of a title whose codes do not fit the cache key, so that styleOf can return
    // a reference to it after the call has ended. The next such title overwrites it.
    CellStyle unkeyedStyle;
    // The reference lasts until the next call.
    const auto styleOf = [&](const FormTableTitleCells::Record &anchor) -> const CellStyle & {
        // Each of the three lookups may give null, in which case the default style, left or top is
        // used.
        const FormTableTitleCellStyle *title = titles.style(anchor.style);
        const QString *horizontal = titles.code(anchor.horizontal);
        const QString *vertical = titles.code(anchor.vertical);
        const auto make = [&] {
            return titleCellStyle(title ? *title : defaultStyle, horizontal ? *horizontal : leftCode,
                                  vertical ? *vertical : topCode);
        };
        // Each alignment index has 16 bits in the key. 0xFFFF plus one is 0x10000, which would
        // spill into the field above and give two different titles the same key, so such a title
        // is styled without the cache.
        if (anchor.horizontal >= 0xFFFF || anchor.vertical >= 0xFFFF)
            return unkeyedStyle = make();
        // The style index plus one takes the upper 32 bits, the horizontal index plus one bits 16
        // to 31, the vertical one the lowest 16. Style 2, horizontal 0 and vertical 1 give
        // 0x300010002. The plus one lets an index of -1 pack as 0, apart from index 0.
        const quint64 key = (quint64(quint32(anchor.style + 1)) << 32) | (quint64(anchor.horizontal + 1) << 16)
                            | quint64(anchor.vertical + 1);
        auto it = titleStyles.find(key);
        if (it == titleStyles.end())
            it = titleStyles.insert(key, make());
        return *it;
    };
    // Data rows and columns are 1-based grid rows and columns past the titles.
    const int firstDataRow = std::max(layout.fixedRows, 0) + 1;
    // One side column puts the first data column at 2. A negative count is taken as none.
    const int firstDataColumn = std::max(layout.fixedColumns, 0) + 1;
    // At most a figure in every data cell and one title text in every cell
    // of the header rows and side columns: the stores keep their entries in
    // pieces, so room is kept only in their list of pieces.
    const qsizetype fixedRows = std::clamp(layout.fixedRows, 0, rows), fixedColumns = std::clamp(layout.fixedColumns, 0, columns);
    // With 10 rows, 5 columns, 2 header rows and 1 side column there are 8 * 4 = 32 possible
    // figures and 10 + 8 = 18 titles, together the 50 cells of the grid. The clamped counts are
    // qsizetype, so the products are not computed in int.
    const qsizetype numbers = (rows - fixedRows) * (columns - fixedColumns);
    data->reserve(numbers + fixedRows * columns + fixedColumns * (rows - fixedRows), numbers);
    data->batchUpdate([&](WorksheetDataBatch &batch) {
        // The data area takes one style as a whole; a tinted cell has its own.
        if (firstDataRow <= rows && firstDataColumn <= columns)
            batch.fillStyle(CellRange(firstDataRow - 1, firstDataColumn - 1, rows - 1, columns - 1), dataCellStyle(std::nullopt));
        // The look of a title cell comes from its anchor and its text from its own record, so the
        // cells of a block share one style even if the block later stays unmerged.
        const auto writeTitle = [&](int i, int j) {
            using Record = FormTableTitleCells::Record;
            const CellCoordinate cell(i - 1, j - 1);
            const Record *own = titles.find(i, j);
            const Record *anchor = own;
            // A cell that names itself as anchor needs no second lookup. If the named anchor has
            // no record, the cell falls back to the default style.
            if (own && own->hasAnchor && (own->anchorRow != i || own->anchorColumn != j))
                anchor = titles.find(own->anchorRow, own->anchorColumn);
            batch.setStyle(cell, anchor ? styleOf(*anchor) : styleOf(Record{}));
            // A covered cell is styled but gets no text, even when its record holds one.
            if (!own || !own->hasText || own->cover)
                return;
            const QString text = FormTableLayoutForEntry::normalizeTitleText(own->text);
            // A title that is empty once normalized leaves no value in the cell.
            if (text.isEmpty())
                return;
            const FormTableTitleCellStyle *titleStyle = anchor ? titles.style(anchor->style) : nullptr;
            // The text goes in twice: as the plain value of the cell, and as a single rich text
            // run that carries the font.
            batch.setCell(cell, CellValue::text(text));
            batch.setRichText(cell, RichText{TextRun{text, Builder::headerTitleTextStyle(titleStyle ? *titleStyle : defaultStyle)}});
        };
        // Row by row, titles before figures, so the cells are stored in the
        // order of the grid.
        for (int i = 1; i <= rows; ++i) {
            // Header rows run over all columns, so the corner above the side columns is written
            // here too.
            if (i < firstDataRow) {
                for (int j = 1; j <= columns; ++j)
                    writeTitle(i, j);
                continue;
            }
            // The second condition matters when the layout claims more side columns than the grid
            // has.
            for (int j = 1; j < firstDataColumn && j <= columns; ++j)
                writeTitle(i, j);
            for (int j = firstDataColumn; j <= columns; ++j) {
                const CellCoordinate cell(i - 1, j - 1);
                // An empty std::function throws when called, so it is tested first. The tint
                // counts data cells from 0: with 2 header rows, grid row 3 asks for data row 0.
                if (tint)
                    if (const std::optional<Argb> background = tint(i - layout.fixedRows - 1, j - layout.fixedColumns - 1))
                        batch.setStyle(cell, dataCellStyle(background));
                const double value = storedAt(i, j);
                // A zero is not stored, so the cell keeps its style but shows no figure.
                if (!FormTableEntryNumber::isZero(value))
                    batch.setValueAndFormat(cell, CellValue::number(value), numberFormat);
            }
        }
    });
    // Title merges: every cell of a title's span maps to its anchor. Spans
    // are merged in the order their first cells' keys take as texts, the
    // order they were always merged in.
    struct Span {
        CellRange range;
        int firstRow = 0;
        int firstColumn = 0;
        int anchorRow = 0;
        int anchorColumn = 0;
    };
    // One entry for each anchor, holding the rectangle around the cells that name it and the cell
    // among them that comes first in key order. That first cell decides the merge order below.
    QHash<quint64, Span> spans;
    for (const FormTableTitleCells::Record &record : titles.records()) {
        if (!record.hasAnchor)
            continue;
        const int row = record.row, column = record.column;
        // Only a record past both the header rows and the side columns lies in the data area; a
        // title needs to be in just one of the two bands.
        if (row > layout.fixedRows && column > layout.fixedColumns)
            continue;
        if (row < 1 || column < 1 || row > rows || column > columns)
            continue;
        // The casts to quint32 keep a negative column from spreading its sign bits over the row
        // half of the key.
        const quint64 key = (quint64(quint32(record.anchorRow)) << 32) | quint32(record.anchorColumn);
        auto span = spans.find(key);
        if (span == spans.end()) {
            spans.insert(key, Span{CellRange(row - 1, column - 1, row - 1, column - 1), row, column, record.anchorRow,
                                   record.anchorColumn});
            continue;
        }
        // The range grows to the bounding rectangle of the block. Records at grid cells (1, 2) and
        // (2, 3) give store rows 0 to 1 and columns 1 to 2, which takes in the other two corners
        // as well.
        CellRange &range = span->range;
        range.startRow = std::min(range.startRow, row - 1);
        range.startColumn = std::min(range.startColumn, column - 1);
        range.endRow = std::max(range.endRow, row - 1);
        range.endColumn = std::max(range.endColumn, column - 1);
        if (FormTableLayoutForEntry::titleKeyLess(row, column, span->firstRow, span->firstColumn)) {
            span->firstRow = row;
            span->firstColumn = column;
        }
    }
    // These pointers point into spans, which must not be changed from here on, as an insert could
    // move its entries. A span of one cell has nothing to merge and is left out.
    std::vector<const Span *> candidates;
    for (const Span &span : std::as_const(spans))
        if (span.range.startRow != span.range.endRow || span.range.startColumn != span.range.endColumn)
            candidates.push_back(&span);
    // A QHash has no dependable iteration order. Since the first of two overlapping spans wins
    // below, the sort is what gives the same table the same merges each time.
    std::sort(candidates.begin(), candidates.end(), [](const Span *a, const Span *b) {
        return FormTableLayoutForEntry::titleKeyLess(a->firstRow, a->firstColumn, b->firstRow, b->firstColumn);
    });
    // Stored blocks may overlap (a damaged or foreign file; the later block
    // takes the cells it shares), and the grid refuses a merge over a merged
    // cell: a span that meets one merged before it stays unmerged, its cells
    // shown one by one.
    MergedCellRegistry planned;
    // The merges are tried on the separate registry first. The store stays unmerged until the
    // texts have been moved, which depends on knowing which spans were accepted.
    std::vector<const Span *> merged;
    for (const Span *span : candidates) {
        bool free = true;
        for (CellCoordinate cell : span->range.cells())
            if (planned.isMerged(cell)) {
                free = false;
                break;
            }
        if (!free)
            continue;
        // Recorded at once, so that the spans after this one are tested against it.
        planned.merge(span->range);
        merged.push_back(span);
    }
    // A merged cell shows what its top left cell holds. A block whose stored
    // end lies above or to the left of its anchor has its text moved there,
    // which the merge would otherwise drop.
    struct Move {
        CellCoordinate to;
        std::optional<CellValue> value;
        std::optional<RichText> text;
    };
    std::vector<Move> moves;
    for (const Span *span : merged) {
        const CellCoordinate anchor(span->anchorRow - 1, span->anchorColumn - 1);
        const CellCoordinate topLeft = span->range.topLeft();
        // Nothing has to move when the anchor is already the top left cell. An anchor outside its
        // own span, for example one whose own record names no anchor, is not read, since the merge
        // does not cover it.
        if (anchor == topLeft || !span->range.contains(anchor))
            continue;
        Move move{topLeft, std::nullopt, std::nullopt};
        // Value and text are copied, so the batch below does not read from the store while writing
        // to it. With the anchor at grid cell (3, 2) and a span that starts at (1, 1), the title
        // goes to store cell (0, 0).
        if (const CellValue *value = data->valueAt(anchor))
            move.value = *value;
        if (const RichText *text = data->richTextAt(anchor))
            move.text = *text;
        if (move.value || move.text)
            moves.push_back(std::move(move));
    }
    // This has to come before the merges, for the top left cell must hold the text by then.
    if (!moves.empty())
        data->batchUpdate([&moves](WorksheetDataBatch &batch) {
            for (const Move &move : moves) {
                if (move.value)
                    batch.setCell(move.to, *move.value);
                if (move.text)
                    batch.setRichText(move.to, *move.text);
            }
        });
    for (const Span *span : merged)
        data->mergeCells(span->range);
    return data;
}

} // namespace

// Keys have the form column, underscore, row. They are parsed into a row by row array of the data
// area, in which 0 stands for no value, just as buildGrid expects.
std::unique_ptr<SparseWorksheetData> FormTableWorksheetDataBuilder::build(const CellValueMap &values,
                                                                        const TintFunction &tint,
                                                                        const FormTableLayoutForEntry &layout)
{
    // The stored values placed by grid cell once, rather than a key built
    // and looked up for every cell of the data area.
    const int dataRows = std::max(std::max(layout.totalRows, 0) - layout.fixedRows, 0);
    // Taking the side columns off may leave less than nothing; the result is held at 0, since a
    // negative count cast to size_t would ask for a huge array.
    const int dataColumns = std::max(std::max(layout.totalColumns, 0) - layout.fixedColumns, 0);
    std::vector<double> stored(size_t(dataRows) * size_t(dataColumns), 0.0);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const qsizetype cut = it.key().indexOf(u'_');
        // Skips a key without an underscore and one with nothing before it.
        if (cut <= 0)
            continue;
        bool okColumn = false, okRow = false;
        // The 2 is made of the one between stored and grid addresses and the one from 1-based to
        // 0-based. With 1 side column and 2 header rows, the key "3_5" gives data column 0 and
        // data row 1.
        const int column = QStringView(it.key()).left(cut).toInt(&okColumn) - 2 - layout.fixedColumns;
        const int row = QStringView(it.key()).mid(cut + 1).toInt(&okRow) - 2 - layout.fixedRows;
        // A failed toInt returns 0, so the flags are needed to tell it from a number. The range
        // test drops values stored for title cells or beyond the table, which would otherwise land
        // in another cell's place or outside the array.
        if (okColumn && okRow && row >= 0 && row < dataRows && column >= 0 && column < dataColumns)
            stored[size_t(row) * size_t(dataColumns) + size_t(column)] = *it;
    }
    return buildGrid(
        [&](int i, int j) {
            // buildGrid asks only for cells of the data area, which keeps the index within the
            // array.
            return stored[size_t(i - layout.fixedRows - 1) * size_t(dataColumns) + size_t(j - layout.fixedColumns - 1)];
        },
        tint, layout);
}

// Values are looked up as buildGrid reaches each data cell, with the column first: grid row 3,
// column 2 reads at(3, 4).
std::unique_ptr<SparseWorksheetData> FormTableWorksheetDataBuilder::build(const FormulaCellTable &values,
                                                                        const TintFunction &tint,
                                                                        const FormTableLayoutForEntry &layout)
{
    // Stored addresses are the grid's plus one.
    return buildGrid([&](int i, int j) { return values.at(j + 1, i + 1); }, tint, layout);
}

namespace {

using Builder = FormTableWorksheetDataBuilder;

// Gives null outside the axis, which the helpers below treat as a line that is neither new nor
// deleted. The pointer leads into the list itself and lasts only as long as the list is unchanged.
const AxisMutationPreviewSlot *slotAt(const QList<AxisMutationPreviewSlot> &axis, int index)
{
    return index >= 0 && index < axis.size() ? &axis[index] : nullptr;
}

bool isInserted(const AxisMutationPreviewSlot *slot)
{
    return slot && slot->kind == AxisMutationPreviewSlotKind::inserted;
}

// The 1-based grid index of the stored table a slot shows (its own index
// for an inserted one, which has none).
int sourceIndex(const AxisMutationPreviewSlot *slot, int shown)
{
    // A slot shown at position 5 with a baseIndex of 4 gives 4, as happens after a line is
    // inserted before it. A missing slot or baseIndex gives the shown position.
    return slot && slot->kind != AxisMutationPreviewSlotKind::inserted && slot->baseIndex ? int(*slot->baseIndex) : shown;
}

// Where a title cell of the planned grid takes its look from in the stored
// table: its own cell when its row and column are stored ones; in a new row
// or column, the same header row or side column at the first data row or
// column, so a new line looks like its neighbours.
std::pair<int, int> titleSource(const Builder::DraftGrid &draft, const FormTableLayoutForEntry &layout, int i, int j)
{
    const AxisMutationPreviewSlot *row = slotAt(draft.preview.rowSlots, i - 1);
    const AxisMutationPreviewSlot *column = slotAt(draft.preview.colSlots, j - 1);
    if (!isInserted(row) && !isInserted(column))
        return {sourceIndex(row, i), sourceIndex(column, j)};
    // Whether a cell is a title is judged by the counts of the draft, while the fallback below
    // uses the counts of the stored layout, because the result is a cell of the stored table.
    const bool headerRow = i <= draft.fixedRows, sideColumn = j <= draft.fixedColumns;
    // With 2 stored header rows, a new data row beside a kept first side column takes its look
    // from stored cell (3, 1). A new header row also falls back to the first data row.
    const int r = headerRow && !isInserted(row) ? sourceIndex(row, i) : layout.fixedRows + 1;
    const int c = sideColumn && !isInserted(column) ? sourceIndex(column, j) : layout.fixedColumns + 1;
    return {r, c};
}

} // namespace

// Deletion is tested first, so the cell where a deleted row crosses a new column is shown as
// deleted. The cell is 0-based and indexes the slots directly.
std::optional<Argb> FormTableWorksheetDataBuilder::draftTint(const DraftGrid &draft, CellCoordinate cell)
{
    const AxisMutationPreviewSlot *row = slotAt(draft.preview.rowSlots, cell.row);
    const AxisMutationPreviewSlot *column = slotAt(draft.preview.colSlots, cell.column);
    const auto is = [](const AxisMutationPreviewSlot *slot, AxisMutationPreviewSlotKind kind) {
        return slot && slot->kind == kind;
    };
    if (is(row, AxisMutationPreviewSlotKind::deleted) || is(column, AxisMutationPreviewSlotKind::deleted))
        return kDraftDeletedTint;
    if (is(row, AxisMutationPreviewSlotKind::inserted) || is(column, AxisMutationPreviewSlotKind::inserted))
        return kDraftInsertedTint;
    return std::nullopt;
}

// The size of the grid comes from the slot lists, not from the layout, since the draft may have
// more lines than the stored table. The stored function is called without a test, so it must be
// set.
std::unique_ptr<SparseWorksheetData> FormTableWorksheetDataBuilder::build(const StoredValueAt &stored,
                                                                        const TintFunction &tint, const DraftGrid &draft,
                                                                        const FormTableLayoutForEntry &layout)
{
    const int rows = int(draft.preview.rowSlots.size());
    const int columns = int(draft.preview.colSlots.size());
    auto data = std::make_unique<SparseWorksheetData>(rows, columns);
    const CellFormat numberFormat(CellFormatType::number, numberFormatCode(layout));
    data->batchUpdate([&](WorksheetDataBatch &batch) {
        for (int i = 1; i <= rows; ++i) {
            const AxisMutationPreviewSlot *rowSlot = &draft.preview.rowSlots[i - 1];
            // From here i and j are places in the planned grid, r and c those in the stored table.
            // For a new line the two are equal and r or c names no stored line.
            const int r = sourceIndex(rowSlot, i);
            const bool headerRow = i <= draft.fixedRows;
            for (int j = 1; j <= columns; ++j) {
                const AxisMutationPreviewSlot *columnSlot = &draft.preview.colSlots[j - 1];
                const int c = sourceIndex(columnSlot, j);
                const bool sideColumn = j <= draft.fixedColumns;
                const bool planned = isInserted(rowSlot) || isInserted(columnSlot);
                const CellCoordinate cell(i - 1, j - 1);
                const std::optional<Argb> draftBackground = draftTint(draft, cell);
                if (headerRow || sideColumn) {
                    QString text;
                    // A new data row has its side titles in the operation that adds it, by the
                    // slot within that operation and then by stored column. A title missing there
                    // comes out as empty text.
                    if (isInserted(rowSlot) && sideColumn && !headerRow && !isInserted(columnSlot)) {
                        // An inserted slot must have both opIndex and slotIndex set, and opIndex
                        // must be a valid place in the list of operations.
                        const AxisMutationStructureOps &op = draft.preview.ops.at(*rowSlot->opIndex);
                        text = op.sideTitles.value(*rowSlot->slotIndex).value(c);
                    } else if (isInserted(columnSlot) && headerRow && !sideColumn && !isInserted(rowSlot)) {
                        const AxisMutationStructureOps &op = draft.preview.ops.at(*columnSlot->opIndex);
                        text = op.topTitles.value(*columnSlot->slotIndex).value(r);
                    } else if (!planned) {
                        // A covered cell of a merged title stays empty.
                        text = layout.displayTitleAt(r, c);
                    }
                    text = FormTableLayoutForEntry::normalizeTitleText(text);
                    // The look may come from another cell than the text: a new line has planned
                    // titles but borrows the style of a stored neighbour.
                    const auto [sr, sc] = titleSource(draft, layout, i, j);
                    CellStyle style = headerCellStyle(layout, sr, sc);
                    // The tint takes the place of the title background rather than being laid over
                    // it in the style.
                    if (draftBackground)
                        style.backgroundColor = *draftBackground;
                    batch.setStyle(cell, style);
                    if (!text.isEmpty()) {
                        batch.setCell(cell, CellValue::text(text));
                        batch.setRichText(cell, RichText{TextRun{text, headerTitleTextStyle(layout.titleStyleFor(sr, sc))}});
                    }
                    continue;
                }
                // A cell in a new row or column has no stored figure, so it gets its tint and no
                // lookup is made.
                if (planned) {
                    batch.setStyle(cell, dataCellStyle(draftBackground));
                    continue;
                }
                // A kept or deleted line keeps its stored figures; a deleted
                // one takes no control tint.
                std::optional<Argb> background = draftBackground;
                // The tint is asked by position in the planned grid, counted past the header rows
                // and side columns of the draft, not by the stored r and c.
                if (!background && tint)
                    background = tint(i - draft.fixedRows - 1, j - draft.fixedColumns - 1);
                batch.setStyle(cell, dataCellStyle(background));
                // Stored addresses are again the grid's plus one, column first, here from the
                // stored position, so a kept line shows its own figures wherever it has moved.
                const double value = stored(c + 1, r + 1);
                if (!FormTableEntryNumber::isZero(value))
                    batch.setValueAndFormat(cell, CellValue::number(value), numberFormat);
            }
        }
    });
    return data;
}

// Gathers the side titles of the selected data rows, the top titles of the selected data columns,
// and the corner cells the selection itself covers. With 2 header rows and 1 side column, a
// selection of store rows 3 to 4 in column 2 gives (3, 0), (4, 0), (0, 2) and (1, 2).
QSet<CellCoordinate> FormTableWorksheetDataBuilder::selectionHeaderStyleTargets(const SparseWorksheetData &data,
                                                                               const FormTableLayoutForEntry &layout,
                                                                               const std::optional<CellRange> &selection)
{
    QSet<CellCoordinate> targets;
    if (!selection)
        return targets;
    const int fr = layout.fixedRows;
    const int fc = layout.fixedColumns;
    // Cells beyond the store are dropped, as a selection or layout may reach past it. Several
    // cells of one merged title all lead to its anchor, which the set keeps once.
    auto add = [&](int row, int column) {
        if (row < 0 || column < 0 || row >= data.rowCount() || column >= data.columnCount())
            return;
        const CellCoordinate cell(row, column);
        if (const MergeRegion *region = data.mergedCells().findRegion(cell))
            targets.insert(region->anchor());
        else
            targets.insert(cell);
    };
    const CellRange s = *selection;
    // Starting no earlier than the first data row leaves the corner to the last block.
    for (int row = std::max(s.startRow, fr); row <= s.endRow; ++row)
        for (int column = 0; column < fc; ++column)
            add(row, column);
    for (int column = std::max(s.startColumn, fc); column <= s.endColumn; ++column)
        for (int row = 0; row < fr; ++row)
            add(row, column);
    // Corner cells count only if the selection starts inside the corner; its ends are cut at the
    // last header row and last side column.
    if (s.startRow < fr && s.startColumn < fc)
        for (int row = s.startRow; row <= std::min(s.endRow, fr - 1); ++row)
            for (int column = s.startColumn; column <= std::min(s.endColumn, fc - 1); ++column)
                add(row, column);
    return targets;
}

// Works on the difference of two sets: cells in both are left alone. The caller must therefore
// pass as previous the cells that carry the tint now, or a stale tint stays behind.
void FormTableWorksheetDataBuilder::refreshSelectionHeaderTints(SparseWorksheetData &data,
                                                                const FormTableLayoutForEntry &layout,
                                                                const QSet<CellCoordinate> &fresh,
                                                                const QSet<CellCoordinate> &previous)
{
    if (fresh.isEmpty() && previous.isEmpty())
        return;
    // One batch per title band (side titles, top titles, the corner): a
    // batch's notice spans its touched cells, and one spanning both bands
    // would cover the data area between them and have the grid draw every
    // cell of it again on each move of the selection.
    QList<std::pair<CellCoordinate, CellStyle>> bands[3];
    // Gives 0 for side titles, 1 for top titles and 2 for the corner, as an index into bands.
    auto band = [&](const CellCoordinate &cell) {
        if (cell.row >= layout.fixedRows)
            return 0;
        return cell.column >= layout.fixedColumns ? 1 : 2;
    };
    // The plain style is made anew from the layout instead of being remembered, so clearing a tint
    // needs no saved state. The plus one turns store indices into grid ones.
    const auto plain = [&](const CellCoordinate &cell) { return headerCellStyle(layout, cell.row + 1, cell.column + 1); };
    for (const CellCoordinate &cell : previous)
        if (!fresh.contains(cell))
            bands[band(cell)].append({cell, plain(cell)});
    for (const CellCoordinate &cell : fresh) {
        if (previous.contains(cell))
            continue;
        CellStyle style = plain(cell);
        style.backgroundColor = kSelectionHeaderTint;
        bands[band(cell)].append({cell, style});
    }
    for (const auto &changes : bands) {
        // A band without changes opens no batch.
        if (changes.isEmpty())
            continue;
        data.batchUpdate([&](WorksheetDataBatch &batch) {
            for (const auto &[cell, style] : changes)
                batch.setStyle(cell, style);
        });
    }
}

// Goes over the whole data area and collects the differences before writing, so a call that
// changes nothing opens no batch.
void FormTableWorksheetDataBuilder::refreshControlHighlightTints(const TintFunction &tint, SparseWorksheetData &data,
                                                                 const FormTableLayoutForEntry &layout)
{
    const int fr = layout.fixedRows;
    const int fc = layout.fixedColumns;
    const int dataRows = layout.totalRows - fr;
    const int dataColumns = layout.totalColumns - fc;
    if (dataRows <= 0 || dataColumns <= 0)
        return;
    QList<std::pair<CellCoordinate, std::optional<Argb>>> changes;
    for (int r = 0; r < dataRows; ++r) {
        for (int c = 0; c < dataColumns; ++c) {
            const CellCoordinate cell(r + fr, c + fc);
            // Without a tint function the wanted background is none, which clears the tints set
            // earlier.
            const std::optional<Argb> colour = tint ? tint(r, c) : std::nullopt;
            const std::optional<CellStyle> style = data.getStyle(cell);
            // A cell without a style, or with another alignment, is restyled even if its colour
            // already fits, which brings it back to what dataCellStyle gives.
            if (!style || style->backgroundColor != colour || style->textAlignment != CellTextAlignment::left)
                changes.append({cell, colour});
        }
    }
    if (changes.isEmpty())
        return;
    data.batchUpdate([&](WorksheetDataBatch &batch) {
        for (const auto &[cell, colour] : changes)
            batch.setStyle(cell, dataCellStyle(colour));
    });
}

void FormTableWorksheetDataBuilder::refreshControlHighlightTints(const TintFunction &tint, SparseWorksheetData &data,
                                                                 const FormTableLayoutForEntry &layout,
                                                                 const QList<CellCoordinate> &dataCells)
{
    const int fr = layout.fixedRows;
    const int fc = layout.fixedColumns;
    const int dataRows = layout.totalRows - fr;
    const int dataColumns = layout.totalColumns - fc;
    QList<std::pair<CellCoordinate, std::optional<Argb>>> changes;
    for (const CellCoordinate &at : dataCells) {
        // This test also covers a table without a data area: the counts are then 0 or less and
        // each named cell is skipped.
        if (at.row < 0 || at.column < 0 || at.row >= dataRows || at.column >= dataColumns)
            continue;
        // Data cell (0, 0) under 2 header rows and beside 1 side column is store cell (2, 1).
        const CellCoordinate cell(at.row + fr, at.column + fc);
        const std::optional<Argb> colour = tint ? tint(at.row, at.column) : std::nullopt;
        const std::optional<CellStyle> style = data.getStyle(cell);
        // The test must match the one in the full refresh, or the two would leave the same cell in
        // different states. A cell named twice is at worst written twice with the style from the
        // same tint function.
        if (!style || style->backgroundColor != colour || style->textAlignment != CellTextAlignment::left)
            changes.append({cell, colour});
    }
    if (changes.isEmpty())
        return;
    data.batchUpdate([&](WorksheetDataBatch &batch) {
        for (const auto &[cell, colour] : changes)
            batch.setStyle(cell, dataCellStyle(colour));
    });
}
