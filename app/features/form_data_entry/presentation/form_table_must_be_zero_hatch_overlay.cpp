/*
 * Paints diagonal lines over chosen grid cells from a transparent child widget that is stretched
 * over the grid view. The setters store the controller, the title band sizes, the keys and the
 * visible flag, and each change ends in refresh, which shows or hides the widget and schedules a
 * repaint. Painting has two steps: plan turns keys into view rectangles using the controller's
 * current scroll, zoom and frozen panes, and paintHatching draws them. No geometry is cached
 * between paints, so a scroll or zoom signal only has to call update().
 */
#include "features/form_data_entry/presentation/form_table_must_be_zero_hatch_overlay.h"

#include "shared/domain/cell_index_mapping.h"
#include "worksheet_view/view/worksheet_controller.h"

#include <QEvent>
#include <QPainter>
#include <QPen>

using namespace worksheet;

FormTableMustBeZeroHatchOverlay::FormTableMustBeZeroHatchOverlay(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (parent) {
        setGeometry(parent->rect());
        // No layout manages the overlay, so it watches the parent's resize events to keep the same
        // size.
        parent->installEventFilter(this);
    }
    // Under the grid's scroll bars and in-cell editor.
    lower();
    // The visible flag starts false, so this hides the overlay until the setters have supplied all
    // that draws() asks for.
    refresh();
}

void FormTableMustBeZeroHatchOverlay::setController(WorksheetController *controller)
{
    if (controller == _controller)
        return;
    // The old controller's signals must be dropped first; otherwise its scrolling would go on
    // repainting an overlay that now follows another grid.
    for (const QMetaObject::Connection &c : _connections)
        disconnect(c);
    _connections.clear();
    _controller = controller;
    if (controller) {
        auto repaint = [this] { update(); };
        _connections << connect(controller->horizontalScrollController(), &ScrollAxis::changed, this, repaint)
                     << connect(controller->verticalScrollController(), &ScrollAxis::changed, this, repaint)
                     << connect(controller->zoomController(), &ZoomController::changed, this, repaint);
    }
    refresh();
}

void FormTableMustBeZeroHatchOverlay::setLayoutForEntry(const std::optional<FormTableLayoutForEntry> &layout)
{
    // Only the two counts are copied, so the layout need not outlive this call. An empty layout
    // clears them, which makes draws() false.
    _bands = layout ? std::optional<TitleBands>(TitleBands{layout->fixedRows, layout->fixedColumns}) : std::nullopt;
    refresh();
}

void FormTableMustBeZeroHatchOverlay::setMustBeZeroKeys(QStringList keys)
{
    if (keys == _keys)
        return;
    _keys = std::move(keys);
    refresh();
}

void FormTableMustBeZeroHatchOverlay::setHatchVisible(bool visible)
{
    if (visible == _visible)
        return;
    _visible = visible;
    refresh();
}

bool FormTableMustBeZeroHatchOverlay::draws() const
{
    // _controller is a QPointer and becomes null when the controller is destroyed, so this is
    // evaluated afresh and not stored.
    return _visible && _controller && _bands && !_keys.isEmpty();
}

void FormTableMustBeZeroHatchOverlay::refresh()
{
    setVisible(draws());
    update();
}

bool FormTableMustBeZeroHatchOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event is only observed: the base filter lets it through, so the parent still handles its
    // own resize.
    return QWidget::eventFilter(watched, event);
}

std::optional<FormTableMustBeZeroHatchOverlay::Plan>
FormTableMustBeZeroHatchOverlay::plan(const WorksheetController &controller, const FormTableLayoutForEntry &layout,
                                      const QStringList &keys, QSizeF size)
{
    return plan(controller, layout.fixedRows, layout.fixedColumns, keys, size);
}

std::optional<FormTableMustBeZeroHatchOverlay::Plan> FormTableMustBeZeroHatchOverlay::plan(const WorksheetController &controller,
                                                                                          int titleRows, int titleColumns,
                                                                                          const QStringList &keys, QSizeF size)
{
    // No plan at all without a layout solver or while either scroll axis has no position, since
    // cell places cannot be worked out yet.
    const LayoutSolver *solver = controller.layoutSolver();
    if (!solver || !controller.horizontalScrollController()->hasPosition()
        || !controller.verticalScrollController()->hasPosition())
        return std::nullopt;
    const double z = controller.zoom();
    const double sx = controller.scrollX();
    const double sy = controller.scrollY();
    const double hw = controller.rowHeaderWidth();
    const double hh = controller.columnHeaderHeight();
    const FreezeConfig freeze = controller.freezeConfig();
    // Widths are summed unscaled and multiplied by the zoom once, below. The second loop condition
    // guards against a freeze setting larger than the grid.
    double frozenWidth = 0;
    for (int c = 0; c < freeze.frozenColumns && c < solver->columnCount(); ++c)
        frozenWidth += solver->getColumnWidth(c);
    double frozenHeight = 0;
    for (int r = 0; r < freeze.frozenRows && r < solver->rowCount(); ++r)
        frozenHeight += solver->getRowHeight(r);
    // Top left corner of the scrolling area. With zoom 1.5, a row header 40 wide and frozen
    // columns 100 wide, x is 150 + 60 = 210.
    const QPointF origin(frozenWidth * z + hw * z, frozenHeight * z + hh * z);
    Plan out;
    out.paintable = QRectF(origin, QPointF(size.width(), size.height()));
    // Headers and frozen panes can fill a small view completely; the result is then a plan without
    // cells, not a missing plan.
    if (out.paintable.width() <= 0 || out.paintable.height() <= 0)
        return out;
    for (const QString &key : keys) {
        const std::optional<DataGridIndices> data = dataGridIndicesFromControlHighlightKey(key);
        if (!data)
            continue;
        // Keys count from the first data cell, the solver from the first grid cell. With 2 title
        // rows and 1 title column, data row 3, column 2 is grid row 5, column 3.
        const int row = titleRows + data->row;
        const int column = titleColumns + data->column;
        // Frozen cells do not scroll, so the formula below would misplace them; cells beyond the
        // grid can come from keys that do not fit the current layout.
        if (row < freeze.frozenRows || column < freeze.frozenColumns || row >= solver->rowCount()
            || column >= solver->columnCount())
            continue;
        // The scroll offset is already in view pixels and is not multiplied by the zoom. Left 200,
        // zoom 1.5, scroll 50 and header 40 give 300 - 50 + 60 = 310.
        const QRectF cell(solver->getColumnLeft(column) * z - sx + hw * z, solver->getRowTop(row) * z - sy + hh * z,
                          solver->getColumnWidth(column) * z, solver->getRowHeight(row) * z);
        // A partly hidden cell keeps its full rectangle, so its lines do not shift while it
        // scrolls under the edge; clipping trims it when drawn.
        if (cell.intersects(out.paintable))
            out.cells << cell;
    }
    return out;
}

void FormTableMustBeZeroHatchOverlay::paintHatching(QPainter &painter, const Plan &plan)
{
    if (plan.paintable.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // fromRgba keeps the alpha byte of the colour, which leaves the cell text readable under the
    // lines.
    QPen pen(QColor::fromRgba(kLineColor));
    pen.setWidth(1);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setClipRect(plan.paintable);
    for (const QRectF &cell : plan.cells) {
        // Saved and restored for each cell, because the clip is intersected: without the restore
        // the next cell would be cut by this one's rectangle as well.
        painter.save();
        painter.setClipRect(cell, Qt::IntersectClip);
        const double h = cell.height();
        // Each line runs down and to the right by the cell height. Starting at -h fills the lower
        // left corner: in a cell 20 high the line with b = -15 enters at the left edge and reaches
        // the bottom 5 px in.
        for (double b = -h; b < cell.width() + h; b += kLineStep)
            painter.drawLine(QPointF(cell.left() + b, cell.top()), QPointF(cell.left() + b + h, cell.bottom()));
        painter.restore();
    }
    painter.restore();
}

void FormTableMustBeZeroHatchOverlay::paintEvent(QPaintEvent *)
{
    // Checked again here because the controller may have gone since the last refresh; it also
    // guarantees that _controller and _bands can be dereferenced below.
    if (!draws())
        return;
    const std::optional<Plan> p = plan(*_controller, _bands->rows, _bands->columns, _keys, QSizeF(size()));
    if (!p)
        return;
    QPainter painter(this);
    paintHatching(painter, *p);
}
