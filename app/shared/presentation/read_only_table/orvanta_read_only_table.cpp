/*
 * Shows a grid of strings that can be selected and copied but not edited. The headers are row 0 of
 * the model, so data row n is _rows[n - 1] and the header scrolls, selects and copies like any
 * other row. The table keeps the lists and its own _selection; the model reads text through
 * cellText(), and the delegate paints the selection. setData() stores the lists, resets the model
 * and then measures the columns. Mouse and keys change only the selection or the clipboard.
 */
#include "shared/presentation/read_only_table/orvanta_read_only_table.h"

#include "core/theme/presentation/app_theme.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

class OrvantaReadOnlyTable::Model : public QAbstractTableModel {
public:
    explicit Model(OrvantaReadOnlyTable *owner) : QAbstractTableModel(owner), _owner(owner) {}
    int rowCount(const QModelIndex &parent) const override
    {
        // Without headers there are no rows at all, even if data rows were given.
        return parent.isValid() || _owner->_headers.isEmpty() ? 0 : _owner->gridRowCount();
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : _owner->gridColumnCount(); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.isValid())
            return _owner->cellText(index.row(), index.column());
        return {};
    }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    OrvantaReadOnlyTable *_owner;
};

class OrvantaReadOnlyTable::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(OrvantaReadOnlyTable *owner) : QStyledItemDelegate(owner), _owner(owner) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool header = index.row() == 0;
        // The selection comes from the table, not from option.state, because Qt's own selection is
        // switched off.
        const bool selected = _owner->_selection && _owner->_selection->contains(index.row(), index.column());
        QColor fill = header ? OrvantaColors::hover : QColor(Qt::white);
        if (selected)
            fill = withOpacity(OrvantaColors::primary, header ? 0.38 : 0.22);
        // The selection fill is translucent, so it needs a known white ground; otherwise it would
        // blend with whatever was painted before.
        p->fillRect(option.rect, Qt::white);
        p->fillRect(option.rect, fill);
        p->setPen(OrvantaColors::divider);
        // A one-pixel outline covers one pixel more than the rectangle's size, so the rectangle is
        // reduced to stay inside the cell.
        p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        p->setFont(header ? headerFont() : bodyFont());
        p->setPen(OrvantaColors::onSurface);
        const QRect text = option.rect.adjusted(8, header ? 6 : 4, -8, header ? -6 : -4);
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const bool header = index.row() == 0;
        // The extra height matches the text insets in paint(): 6 above and below in the header, 4
        // in the body. Rows take their height from this hint, while ensureColumnWidths() sets the
        // column widths.
        return {48, QFontMetrics(header ? headerFont() : bodyFont()).height() + (header ? 12 : 8)};
    }

private:
    OrvantaReadOnlyTable *_owner;
};

OrvantaReadOnlyTableController::~OrvantaReadOnlyTableController()
{
    // Table and controller may be destroyed in either order, and each clears the link from its
    // side. The comparison leaves a table alone that has since taken another controller.
    if (_table && _table->_controller == this)
        _table->_controller = nullptr;
}

OrvantaReadOnlyTable::OrvantaReadOnlyTable(QWidget *parent) : QTableView(parent), _model(new Model(this))
{
    setModel(_model);
    setItemDelegate(new Delegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    // Moves now arrive without a pressed button too, which is why mouseMoveEvent() checks
    // _mouseHeld.
    setMouseTracking(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

OrvantaReadOnlyTable::~OrvantaReadOnlyTable()
{
    if (_controller)
        _controller->detach(this);
}

QFont OrvantaReadOnlyTable::headerFont()
{
    QFont f = orvantaFont(OrvantaTextStyle::bodySmall);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont OrvantaReadOnlyTable::bodyFont()
{
    return orvantaFont(OrvantaTextStyle::bodySmall);
}

void OrvantaReadOnlyTable::setController(OrvantaReadOnlyTableController *controller)
{
    if (_controller == controller)
        return;
    // The old controller is detached before the pointer changes. The table does not delete either
    // one.
    if (_controller)
        _controller->detach(this);
    _controller = controller;
    if (_controller)
        _controller->attach(this);
}

// Compares buffers, not text, so the cost does not grow with the grid. While the table shares a
// buffer, a caller who edits its list gets a new one, so changed data is noticed. Equal text in
// separate lists counts as different and only costs a new measurement.
bool OrvantaReadOnlyTable::sameGrid(const QStringList &headers, const QList<QStringList> &rows) const
{
    // Implicitly shared lists: the same list object shares its data.
    return headers.constData() == _headers.constData() && headers.size() == _headers.size()
        && rows.constData() == _rows.constData() && rows.size() == _rows.size();
}

void OrvantaReadOnlyTable::setData(const QStringList &headers, const QList<QStringList> &rows)
{
    if (sameGrid(headers, rows) && _measured)
        return;
    _headers = headers;
    _rows = rows;
    _selection.reset();
    _measured = false;
    // Comes before the measuring, since widths can only be set on columns the view already knows.
    _model->reset();
    ensureColumnWidths();
}

QString OrvantaReadOnlyTable::cellText(int row, int column) const
{
    if (column < 0 || column >= _headers.size() || row < 0 || row > _rows.size())
        return QString();
    if (row == 0)
        return _headers.at(column);
    const QStringList &r = _rows.at(row - 1);
    // A row shorter than the headers reads as empty cells at its end.
    return column < r.size() ? r.at(column) : QString();
}

QMap<int, int> OrvantaReadOnlyTable::measureColumnWidths(const QFont &body, const QFont &header, const QStringList &headers,
                                                         const QList<QStringList> &rows)
{
    QMap<int, int> widths;
    if (headers.isEmpty())
        return widths;
    const QFontMetrics hm(header);
    const QFontMetrics bm(body);
    QList<int> w;
    for (const QString &h : headers)
        w.append(hm.horizontalAdvance(h) + 16);
    // Cells beyond the last header are ignored. The 16 pixels are the 8-pixel insets of paint() on
    // both sides.
    for (const QStringList &row : rows)
        for (qsizetype c = 0; c < std::min(row.size(), headers.size()); ++c)
            w[c] = std::max(w[c], bm.horizontalAdvance(row.at(c)) + 16);
    // A widest text of 40 gives 56 and a column of 58; an empty column gives 16 and is raised to
    // 24.
    for (qsizetype c = 0; c < w.size(); ++c)
        widths.insert(int(c), w[c] < 24 ? 24 : w[c] + 2);
    return widths;
}

void OrvantaReadOnlyTable::ensureColumnWidths()
{
    const QFont body = bodyFont();
    const QFont header = headerFont();
    // Runs on every show, so an unchanged grid must return early, while a changed font leads to a
    // new measurement. The _measured lists are held as copies so that their buffers stay alive and
    // an address cannot be reused by other data.
    if (_measured && _measuredHeaders.constData() == _headers.constData() && _measuredRows.constData() == _rows.constData()
        && _measuredBody == body && _measuredHeader == header)
        return;
    _widths = measureColumnWidths(body, header, _headers, _rows);
    _measured = true;
    _measuredHeaders = _headers;
    _measuredRows = _rows;
    _measuredBody = body;
    _measuredHeader = header;
    for (int c = 0; c < gridColumnCount(); ++c)
        setColumnWidth(c, _widths.value(c, 48));
}

void OrvantaReadOnlyTable::selectCell(int row, int column, bool extend)
{
    if (_headers.isEmpty())
        return;
    // Out-of-range cells move to the nearest edge: with 5 data rows, row 9 becomes 5. The check
    // for empty headers above is needed because clamping to an upper bound of -1 is undefined.
    const CellRef cell{std::clamp(row, 0, int(_rows.size())), std::clamp(column, 0, int(_headers.size()) - 1)};
    // Extending moves only the current corner and keeps the other one. With nothing selected yet,
    // it starts a new one-cell selection.
    if (extend && _selection)
        _selection->current = cell;
    else
        _selection = SelRange{cell, cell};
    viewport()->update();
    setFocus(Qt::OtherFocusReason);
}

void OrvantaReadOnlyTable::selectAll()
{
    if (_headers.isEmpty())
        return;
    _selection = SelRange{{0, 0}, {int(_rows.size()), int(_headers.size()) - 1}};
    viewport()->update();
    setFocus(Qt::OtherFocusReason);
}

QString OrvantaReadOnlyTable::escapeTsv(const QString &text)
{
    // Only text that would break the tab-separated layout is quoted: a"b becomes "a""b", while
    // plain text is returned unchanged.
    if (!text.contains(u'\t') && !text.contains(u'\n') && !text.contains(u'\r') && !text.contains(u'"'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString OrvantaReadOnlyTable::selectionText() const
{
    if (_headers.isEmpty())
        return QString();
    // With no selection the whole grid is taken, header row included.
    const SelRange range = _selection.value_or(SelRange{{0, 0}, {int(_rows.size()), int(_headers.size()) - 1}});
    QStringList lines;
    for (int r = range.row0(); r <= range.row1(); ++r) {
        QStringList cells;
        for (int c = range.col0(); c <= range.col1(); ++c)
            cells.append(escapeTsv(cellText(r, c)));
        lines.append(cells.join(u'\t'));
    }
    return lines.join(u'\n');
}

void OrvantaReadOnlyTable::copySelection()
{
    // An empty grid leaves the clipboard as it was.
    if (_headers.isEmpty())
        return;
    QApplication::clipboard()->setText(selectionText());
}

void OrvantaReadOnlyTable::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        _mouseHeld = true;
    // Any button selects the cell under it, but only the left one starts a drag. A press outside
    // the cells keeps the selection.
    const QModelIndex i = indexAt(event->position().toPoint());
    if (i.isValid())
        selectCell(i.row(), i.column(), event->modifiers().testFlag(Qt::ShiftModifier));
    event->accept();
}

void OrvantaReadOnlyTable::mouseMoveEvent(QMouseEvent *event)
{
    if (_mouseHeld) {
        const QModelIndex i = indexAt(event->position().toPoint());
        // Moves within the same cell are dropped, which avoids a repaint for each pixel. Outside
        // the cells the last selection stays.
        if (i.isValid() && (!_selection || _selection->current != CellRef{i.row(), i.column()}))
            selectCell(i.row(), i.column(), true);
    }
    event->accept();
}

void OrvantaReadOnlyTable::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        _mouseHeld = false;
    event->accept();
}

void OrvantaReadOnlyTable::keyPressEvent(QKeyEvent *event)
{
    // The modifiers must match exactly, so Ctrl+Shift+C goes to the base class. Both shortcuts are
    // handled first, so the view's own key handling does not see them.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_C) {
        copySelection();
        return;
    }
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_A) {
        selectAll();
        return;
    }
    QTableView::keyPressEvent(event);
}

void OrvantaReadOnlyTable::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    ensureColumnWidths();
    // Taking the focus lets the copy and select-all keys work without a click first.
    setFocus(Qt::OtherFocusReason);
}
