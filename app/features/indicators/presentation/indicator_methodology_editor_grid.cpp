/*
 * Shows a methodology as a read-only sheet and lets the user drag header edges to resize rows and
 * columns. setContent keeps the axes and formulas, derives pixel sizes from the titles and calls
 * rebuild, which fills a new data store and either hands it to the present worksheet or creates
 * another worksheet. Grid positions differ from axis indexes: position 0 is the header and
 * position n is the n-th data axis, with refAt and positionOf converting between the two. Drags
 * are caught by an event filter on the worksheet, tracked in _drag and reported by finishResize.
 * Sizes changed by the sheet itself are picked up through the undo manager and reported the same
 * way.
 */
#include "features/indicators/presentation/indicator_methodology_editor_grid.h"

#include "worksheet/core/data/sparse_worksheet_data.h"
#include "worksheet_view/interaction/edit_controller.h"
#include "worksheet_view/interaction/undo_manager.h"
#include "worksheet_view/view/worksheet.h"
#include "worksheet_view/view/worksheet_controller.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace worksheet;

namespace {

constexpr Argb kHeaderBackground = 0xFFEFF3F8;
constexpr Argb kBodyBackground = 0xFFFFFFFF;

// A hash of what decides the sizes: type, axis index and size of each title. Title texts are left
// out, so renaming a header doesn't make setContent take the sizes anew.
size_t titlesSizeSignature(const QList<IndicatorAxisTitle> &rows, const QList<IndicatorAxisTitle> &columns)
{
    size_t h = 0;
    for (const QList<IndicatorAxisTitle> *list : {&rows, &columns})
        for (const IndicatorAxisTitle &t : *list)
            h = qHashMulti(h, int(t.type), t.axisIndex, t.size);
    return h;
}

// The size of the first title with this axis index. Nothing is returned when there is none, which
// makes the size rules use their fallback.
std::optional<qint64> sizeOf(const QList<IndicatorAxisTitle> &titles, qint64 axisIndex)
{
    for (const IndicatorAxisTitle &t : titles)
        if (t.axisIndex == axisIndex)
            return t.size;
    return std::nullopt;
}

CellStyle cellStyle(bool header)
{
    CellStyle style;
    style.backgroundColor = header ? kHeaderBackground : kBodyBackground;
    style.textAlignment = CellTextAlignment::left;
    style.verticalAlignment = CellVerticalAlignment::middle;
    style.wrapText = true;
    return style;
}

} // namespace

// The controller is given a raw pointer to the undo manager, so _undo must stay declared before
// _controller: members are created in declaration order and destroyed in reverse.
IndicatorMethodologyEditorGrid::IndicatorMethodologyEditorGrid(QWidget *parent)
    : QWidget(parent), _undo(std::make_unique<UndoManager>()),
      _controller(std::make_unique<WorksheetController>(_undo.get())), _edit(std::make_unique<EditController>())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A drag of a header edge ends in one undo step: that is the moment to store the size.
    connect(_undo.get(), &UndoManager::changed, this, &IndicatorMethodologyEditorGrid::onUndoChanged);
}

IndicatorMethodologyEditorGrid::~IndicatorMethodologyEditorGrid()
{
    // Done by hand because the worksheet is a child widget, which the base class would delete only
    // after the members are gone. The data, controllers and undo manager it was given have to
    // outlive it.
    dropWorksheet();
}

// A widget being destroyed still sends events (hide, leave) through its
// filters: the filter goes first, so it never sees a half-destroyed sheet.
void IndicatorMethodologyEditorGrid::dropWorksheet()
{
    if (!_grid)
        return;
    // This also lets a drag survive a rebuild: a Hide event sent while the old sheet is deleted
    // would otherwise reach eventFilter and clear _drag.
    _grid->removeEventFilter(this);
    delete _grid.data();
}

// With a fallback of 140, a missing size or 0 gives 140, 10 gives 24 and 5000 gives 4000. The
// limits match those in storedWidth and dragTo, so a width set by dragging comes back within the
// same range.
double IndicatorMethodologyEditorGrid::columnWidthPx(std::optional<qint64> size, double fallback)
{
    if (!size || *size < 1)
        return fallback;
    return std::clamp(double(*size), 24.0, 4000.0);
}

// As for widths, but with a lower limit of 20.
double IndicatorMethodologyEditorGrid::rowHeightPx(std::optional<qint64> size, double fallback)
{
    if (!size || *size < 1)
        return fallback;
    return std::clamp(double(*size), 20.0, 4000.0);
}

// 100.6 is stored as 101 and 10.2 as 24.
qint64 IndicatorMethodologyEditorGrid::storedWidth(double dragged)
{
    return std::clamp<qint64>(qint64(std::round(dragged)), 24, 4000);
}

qint64 IndicatorMethodologyEditorGrid::storedHeight(double dragged)
{
    return std::clamp<qint64>(qint64(std::round(dragged)), 20, 4000);
}

void IndicatorMethodologyEditorGrid::setContent(const MethodologyAxesForDisplay &layout,
                                                const QList<IndicatorAxisTitle> &rowTitles,
                                                const QList<IndicatorAxisTitle> &columnTitles,
                                                const QList<IndicatorFormulaCell> &formulas)
{
    _layout = layout;
    _rowTitles = rowTitles;
    _columnTitles = columnTitles;
    _formulas = formulas;
    const size_t signature = titlesSizeSignature(rowTitles, columnTitles);
    // During a drag the dragged size stays on screen whatever titles arrive.
    const bool axesChanged =
        _colWidths.size() != layout.dataColumns.size() + 1 || _rowHeights.size() != layout.dataRows.size() + 1;
    // The drag refers to a position, which may no longer exist or may mean another axis once the
    // number of rows or columns differs.
    if (axesChanged)
        _drag.reset();
    // The lists hold one entry more than there are data axes, for the header, so the first call
    // always gets here. A signature that changes during a drag isn't recorded, so the first call
    // after the drag still sees the difference and takes the new sizes.
    if ((signature != _sizeSignature && !_drag) || axesChanged) {
        _sizeSignature = signature;
        // The header column's own width is kept in the column title with axis index 0, and the
        // header row's height in the row title with axis index 0.
        _colWidths = {columnWidthPx(sizeOf(columnTitles, 0), 96)};
        for (const IndicatorAxisTitle &c : layout.dataColumns)
            _colWidths.append(columnWidthPx(c.size, 140));
        _rowHeights = {rowHeightPx(sizeOf(rowTitles, 0), 36)};
        for (const IndicatorAxisTitle &r : layout.dataRows)
            _rowHeights.append(rowHeightPx(r.size, 52));
    }
    rebuild();
}

QString IndicatorMethodologyEditorGrid::textAt(int row, int column) const
{
    if (row == 0 && column == 0)
        return _layout.cornerLabel;
    if (row == 0)
        return methodologyAxisHeaderLabel(_layout.dataColumns.value(column - 1), false);
    if (column == 0)
        return methodologyAxisHeaderLabel(_layout.dataRows.value(row - 1), true);
    // Formulas are stored by axis index, so the position is translated first. The first matching
    // cell wins, and a missing cell or one without a formula gives an empty text.
    const qint64 r = _layout.dataRows.value(row - 1).axisIndex;
    const qint64 c = _layout.dataColumns.value(column - 1).axisIndex;
    for (const IndicatorFormulaCell &cell : _formulas)
        if (cell.row == r && cell.column == c)
            return cell.formula.value_or(QString());
    return QString();
}

// Builds the sheet's data from scratch out of the current layout, texts and sizes. setContent must
// have filled the size lists first, since they are read here by position.
void IndicatorMethodologyEditorGrid::rebuild()
{
    const int rows = int(_layout.dataRows.size()) + 1;
    const int columns = int(_layout.dataColumns.size()) + 1;
    auto data = std::make_unique<SparseWorksheetData>(rows, columns);
    data->batchUpdate([&](WorksheetDataBatch &batch) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const QString text = textAt(r, c);
                // An empty text sets no value, but the cell still gets its style, so blank cells
                // keep their background.
                if (!text.isEmpty())
                    batch.setCell(CellCoordinate(r, c), CellValue::text(text));
                batch.setStyle(CellCoordinate(r, c), cellStyle(r == 0 || c == 0));
            }
    });
    WorksheetOptions options;
    options.rowCount = rows;
    options.columnCount = columns;
    for (int i = 0; i < columns; ++i)
        options.customColumnWidths.insert(i, _colWidths.value(i));
    for (int j = 0; j < rows; ++j)
        options.customRowHeights.insert(j, _rowHeights.value(j));
    options.freezeConfig = FreezeConfig{1, 1};
    options.theme = WorksheetThemeData::dataEntry();
    options.readOnly = true;
    // Keeps onUndoChanged from taking changes made during the rebuild, such as the clearing of the
    // undo history, for a user's resize.
    _applying = true;
    // The same worksheet is kept only if the dimensions and all sizes are equal, as after a
    // formula edit. Any other size or count leads to a new worksheet, because the sizes are passed
    // in through its options.
    if (_grid && _grid->maxRow() == rows && _grid->maxColumn() == columns
        && _grid->options().customColumnWidths == options.customColumnWidths
        && _grid->options().customRowHeights == options.customRowHeights) {
        _grid->setData(data.get(), rows, columns);
    } else {
        dropWorksheet();
        _grid = new Worksheet(data.get(), _controller.get(), _edit.get(), options, this);
        layout()->addWidget(_grid);
        // The grid's own header bands are hidden; the table's header row and
        // column carry the size handles instead.
        _grid->installEventFilter(this);
        // Without tracking, move events come only while a button is held, and the resize cursor
        // couldn't appear on hovering.
        _grid->setMouseTracking(true);
        connect(_grid, &Worksheet::cellTapped, this, [this](CellCoordinate cell) {
            if (const auto ref = refAt(cell.row, cell.column))
                emit cellSelected(*ref);
        });
        connect(_grid, &Worksheet::cellSecondaryTapped, this, [this](CellCoordinate cell, QPoint pos) {
            if (const auto ref = refAt(cell.row, cell.column)) {
                // The cell is selected first, so whoever opens the menu already has it as the
                // current selection.
                emit cellSelected(*ref);
                emit cellContextMenu(*ref, pos);
            }
        });
    }
    // The old store goes only after the grid holds the new one.
    _data = std::move(data);
    _undo->clear();
    _applying = false;
    // Applies the remembered selection to the sheet again, at the position its axes now have.
    setSelected(_selected);
}

// The selection is remembered even while there is no worksheet, and rebuild applies it later. With
// no selection, or one whose axis isn't shown, the controller isn't called.
void IndicatorMethodologyEditorGrid::setSelected(const std::optional<MethodologyCellRef> &selected)
{
    _selected = selected;
    if (!_grid)
        return;
    if (selected)
        if (const auto at = positionOf(*selected))
            _controller->selectCell(CellCoordinate(at->first, at->second));
}

std::optional<MethodologyCellRef> IndicatorMethodologyEditorGrid::refAt(int row, int column) const
{
    // The upper bounds are inclusive because the header adds one position: three data rows give
    // rows 0 to 3. The unchecked list accesses below rely on this test.
    if (row < 0 || column < 0 || row > _layout.dataRows.size() || column > _layout.dataColumns.size())
        return std::nullopt;
    if (row == 0 && column == 0)
        return MethodologyCellRef(MethodologyCornerRef{});
    if (row == 0)
        return MethodologyCellRef(MethodologyColumnHeaderRef{_layout.dataColumns[column - 1].axisIndex});
    if (column == 0)
        return MethodologyCellRef(MethodologyRowHeaderRef{_layout.dataRows[row - 1].axisIndex});
    return MethodologyCellRef(
        MethodologyFormulaRef{_layout.dataRows[row - 1].axisIndex, _layout.dataColumns[column - 1].axisIndex});
}

std::optional<std::pair<int, int>> IndicatorMethodologyEditorGrid::positionOf(const MethodologyCellRef &ref) const
{
    auto rowOf = [this](qint64 axis) -> int {
        for (int i = 0; i < _layout.dataRows.size(); ++i)
            if (_layout.dataRows[i].axisIndex == axis)
                return i + 1;
        return -1;
    };
    auto columnOf = [this](qint64 axis) -> int {
        for (int i = 0; i < _layout.dataColumns.size(); ++i)
            if (_layout.dataColumns[i].axisIndex == axis)
                return i + 1;
        return -1;
    };
    // Zero is the header position, so a column header leaves r at 0, a row header leaves c at 0,
    // and the corner keeps both. An axis that isn't in the layout turns its coordinate into -1.
    int r = 0, c = 0;
    if (const auto *h = std::get_if<MethodologyColumnHeaderRef>(&ref))
        c = columnOf(h->axisIndex);
    else if (const auto *v = std::get_if<MethodologyRowHeaderRef>(&ref))
        r = rowOf(v->axisIndex);
    else if (const auto *f = std::get_if<MethodologyFormulaRef>(&ref)) {
        r = rowOf(f->row);
        c = columnOf(f->column);
    }
    if (r < 0 || c < 0)
        return std::nullopt;
    return std::make_pair(r, c);
}

// A position outside the list gives 0, as rowHeightAt does for rows.
double IndicatorMethodologyEditorGrid::columnWidthAt(int position) const
{
    return _colWidths.value(position);
}

double IndicatorMethodologyEditorGrid::rowHeightAt(int position) const
{
    return _rowHeights.value(position);
}

// The undo signal doesn't say what changed, so every size is compared with the last known one. If
// a column goes from 140 to 180.5, then 180.5 is remembered and 181 reported. Drags handled by the
// event filter show no difference here, since dragTo writes the same value to the list and to the
// solver.
void IndicatorMethodologyEditorGrid::onUndoChanged()
{
    if (_applying || !_grid || !_grid->layoutSolver())
        return;
    for (int i = 0; i < _colWidths.size(); ++i) {
        const double now = _grid->layoutSolver()->getColumnWidth(i);
        if (std::abs(now - _colWidths[i]) > 0.01)
            finishResize(false, i, now);
    }
    for (int j = 0; j < _rowHeights.size(); ++j) {
        const double now = _grid->layoutSolver()->getRowHeight(j);
        if (std::abs(now - _rowHeights[j]) > 0.01)
            finishResize(true, j, now);
    }
}

// Remembers the exact size but reports it rounded and clamped. The signal carries a grid position,
// not an axis index.
void IndicatorMethodologyEditorGrid::finishResize(bool isRow, int position, double size)
{
    if (isRow) {
        if (position < 0 || position >= _rowHeights.size())
            return;
        _rowHeights[position] = size;
        emit rowHeightChanged(position, storedHeight(size));
    } else {
        if (position < 0 || position >= _colWidths.size())
            return;
        _colWidths[position] = size;
        emit columnWidthChanged(position, storedWidth(size));
    }
}

std::optional<IndicatorMethodologyEditorGrid::Handle> IndicatorMethodologyEditorGrid::handleAt(const QPointF &point) const
{
    if (!_grid)
        return std::nullopt;
    // Columns are tried first, so in the corner cell's bottom right, where both strips overlap,
    // the width handle wins. For a cell whose right edge is at 240 the strip runs from 234 to 240,
    // both included. Cells without screen bounds are skipped.
    for (int c = 0; c < _colWidths.size(); ++c) {
        const auto r = _controller->getCellScreenBounds(CellCoordinate(0, c));
        if (r && point.y() >= r->top() && point.y() <= r->bottom() && point.x() <= r->right()
            && point.x() >= r->right() - kHandleStrip)
            return Handle{false, c};
    }
    for (int row = 0; row < _rowHeights.size(); ++row) {
        const auto r = _controller->getCellScreenBounds(CellCoordinate(row, 0));
        if (r && point.x() >= r->left() && point.x() <= r->right() && point.y() <= r->bottom()
            && point.y() >= r->bottom() - kHandleStrip)
            return Handle{true, row};
    }
    return std::nullopt;
}

void IndicatorMethodologyEditorGrid::dragTo(double pointer)
{
    if (!_drag || !_grid)
        return;
    const double zoom = std::max(0.01, _controller->zoom());
    // The distance is measured from the press and not from the previous move, so the edge meets
    // the pointer again after being held at a limit. At zoom 2, a column that started at 140 and
    // was dragged 50 pixels becomes 165 wide.
    const double moved = (pointer - _drag->pressAt) / zoom;
    if (_drag->handle.isRow) {
        const double height = std::clamp(_drag->startSize + moved, 20.0, 4000.0);
        _rowHeights[_drag->handle.position] = height;
        _grid->layoutSolver()->setRowHeight(_drag->handle.position, height);
    } else {
        const double width = std::clamp(_drag->startSize + moved, 24.0, 4000.0);
        _colWidths[_drag->handle.position] = width;
        _grid->layoutSolver()->setColumnWidth(_drag->handle.position, width);
    }
    _grid->invalidateAndRebuild();
}

// Returning true keeps an event from the worksheet. That happens only for events that belong to a
// resize; the rest go on to it.
bool IndicatorMethodologyEditorGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _grid.data())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const auto handle = handleAt(mouse->position());
        if (!handle)
            break;
        const double pointer = handle->isRow ? mouse->position().y() : mouse->position().x();
        // The start size comes from the unzoomed lists, which is why dragTo divides the pointer's
        // movement by the zoom.
        _drag = Drag{*handle, pointer,
                     handle->isRow ? _rowHeights.value(handle->position) : _colWidths.value(handle->position)};
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (_drag) {
            dragTo(_drag->handle.isRow ? mouse->position().y() : mouse->position().x());
            return true;
        }
        if (mouse->buttons() == Qt::NoButton) {
            const auto handle = handleAt(mouse->position());
            if (handle)
                _grid->setCursor(handle->isRow ? Qt::SizeVerCursor : Qt::SizeHorCursor);
            else
                _grid->unsetCursor();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!_drag || mouse->button() != Qt::LeftButton)
            break;
        dragTo(_drag->handle.isRow ? mouse->position().y() : mouse->position().x());
        // The drag is ended before the size is reported. A slot may answer by calling setContent,
        // which ignores new title sizes as long as _drag is set.
        const Drag done = *_drag;
        _drag.reset();
        // Checked again before the lists are indexed by the position noted at the press.
        const bool shown = done.handle.isRow ? done.handle.position < _rowHeights.size()
                                             : done.handle.position < _colWidths.size();
        if (shown)
            finishResize(done.handle.isRow, done.handle.position,
                         done.handle.isRow ? _rowHeights[done.handle.position] : _colWidths[done.handle.position]);
        return true;
    }
    case QEvent::KeyPress:
        // Escape cancels: nothing is stored, the dragged size stays until
        // the sizes are next taken from the titles.
        if (_drag && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            _drag.reset();
            return true;
        }
        break;
    case QEvent::FocusOut:
    case QEvent::Hide:
        // Losing the focus or being hidden ends the drag without reporting a size. The event
        // itself still reaches the worksheet.
        _drag.reset();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Null until the first setContent. A rebuild may replace the worksheet, so callers shouldn't hold
// on to the pointer.
worksheet::Worksheet *IndicatorMethodologyEditorGrid::worksheetView() const
{
    return _grid.data();
}
