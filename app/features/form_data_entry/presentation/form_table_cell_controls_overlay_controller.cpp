/*
 * Shows the controls that touch one cell in a floating tool window, painted row by row by a
 * delegate. show() stores the controls and cell numbers, builds the window if there is none, then
 * refresh() fills the list and place() sets the geometry. Dragging, resizing and collapsing change
 * the stored fields and go through place() again. The delegate reads the controller's own list by
 * row number, so list items and _controls must stay in the same order. remove() drops the widgets
 * but keeps position, size and collapsed flag for the next show().
 */
#include "features/form_data_entry/presentation/form_table_cell_controls_overlay_controller.h"

#include "core/theme/presentation/app_theme.h"
#include "features/form_data_entry/domain/form_table_cell_highlight.h"
#include "shared/presentation/tool_window/orvanta_tool_window.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kRowPadding = 6;
constexpr int kBarWidth = 8;
constexpr int kBarHeight = 36;
constexpr int kGap = 8;
constexpr int kSide = 8;

QFont lineFont(int line, const FormTableHighlightControl &control)
{
    if (line == 0)
        return orvantaFont(OrvantaTextStyle::labelSmall);
    QFont f = orvantaFont(OrvantaTextStyle::bodySmall);
    if (line == 1 && !control.comment.trimmed().isEmpty())
        f.setWeight(QFont::DemiBold);
    return f;
}

// Paints a control's row when it scrolls into view, so that a cell touched
// by thousands of controls still opens at once.
class ControlRowDelegate : public QStyledItemDelegate {
public:
    // The list is borrowed, not copied: it must outlive the delegate, and replacing its contents
    // changes what the rows show.
    explicit ControlRowDelegate(const QList<FormTableHighlightControl> *controls, QObject *parent)
        : QStyledItemDelegate(parent), _controls(controls)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int i = index.row();
        // A row without a matching control can occur if the items and the list differ for a
        // moment, so both overrides check the range before indexing.
        if (i < 0 || i >= _controls->size())
            return QStyledItemDelegate::sizeHint(option, index);
        const FormTableHighlightControl &c = (*_controls)[i];
        int text = 0;
        const QStringList lines = FormTableCellControlsOverlayController::rowLines(c);
        for (int l = 0; l < lines.size(); ++l)
            text += QFontMetrics(lineFont(l, c)).height();
        // The row is at least as high as the bar: 6 + 36 + 6 + 1 = 49 pixels when the text is
        // shorter than 36. The extra pixel is for the divider. paint() must stack the same lines
        // in the same fonts, or the text will not fit.
        return QSize(option.rect.width(), kRowPadding + std::max(kBarHeight, text) + kRowPadding + 1);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int i = index.row();
        if (i < 0 || i >= _controls->size())
            return;
        const FormTableHighlightControl &c = (*_controls)[i];
        painter->save();
        const QRect r = option.rect;
        painter->fillRect(QRect(r.left() + kSide, r.top() + kRowPadding, kBarWidth, kBarHeight),
                          FormTableCellControlsOverlayController::kindColor(c.kind));
        const int x = r.left() + kSide + kBarWidth + kGap;
        // QRect::right() is left + width - 1. For a row at 0 that is 360 wide, x is 8 + 8 + 8 = 24
        // and w is 359 - 8 - 24 = 327. The lower bound of 0 covers rows narrower than the margins.
        const int w = std::max(0, r.right() - kSide - x);
        int y = r.top() + kRowPadding;
        painter->setPen(OrvantaColors::onSurface);
        const QStringList lines = FormTableCellControlsOverlayController::rowLines(c);
        for (int l = 0; l < lines.size(); ++l) {
            const QFont f = lineFont(l, c);
            const QFontMetrics m(f);
            painter->setFont(f);
            painter->drawText(QRect(x, y, w, m.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              m.elidedText(lines[l], Qt::ElideRight, w));
            y += m.height();
        }
        // The last row has no divider, since nothing follows it.
        if (i + 1 < _controls->size()) {
            painter->setPen(OrvantaColors::divider);
            painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        }
        painter->restore();
    }

private:
    const QList<FormTableHighlightControl> *_controls;
};

} // namespace

FormTableCellControlsOverlayController::FormTableCellControlsOverlayController(QObject *parent) : QObject(parent) {}

FormTableCellControlsOverlayController::~FormTableCellControlsOverlayController() { remove(); }

QColor FormTableCellControlsOverlayController::kindColor(FormTableHighlightControlKind kind)
{
    switch (kind) {
    case FormTableHighlightControlKind::intraTable:
        return QColor(255, 255, 100);
    case FormTableHighlightControlKind::interTable:
        return QColor(100, 180, 255);
    case FormTableHighlightControlKind::interForm:
        return QColor(255, 120, 180);
    }
    // A value outside the enum falls back to the intra-table yellow, while kindLabel() returns an
    // empty text for it.
    return QColor(255, 255, 100);
}

QString FormTableCellControlsOverlayController::kindLabel(FormTableHighlightControlKind kind)
{
    switch (kind) {
    case FormTableHighlightControlKind::intraTable:
        return QStringLiteral("Внутритабличный");
    case FormTableHighlightControlKind::interTable:
        return QStringLiteral("Межтабличный");
    case FormTableHighlightControlKind::interForm:
        return QStringLiteral("Межформенный");
    }
    return {};
}

// sizeHint(), paint() and refresh() all use this list, so measured height and painted text agree.
// The kind and the relation are present for any control, giving two to four lines; the comment and
// the cycle are left out when blank.
QStringList FormTableCellControlsOverlayController::rowLines(const FormTableHighlightControl &control)
{
    QStringList lines;
    QString kind = kindLabel(control.kind);
    if (FormTableCellHighlight::isMustBeZeroControl(control))
        kind += QStringLiteral(" (= 0)");
    lines << kind;
    const QString comment = control.comment.trimmed();
    if (!comment.isEmpty())
        lines << comment;
    lines << (control.leftExpression + u' ' + control.relation + u' ' + control.rightExpression).trimmed();
    const QString cycle = control.cycl.trimmed();
    if (!cycle.isEmpty())
        lines << QStringLiteral("Цикл: ") + cycle;
    return lines;
}

// The row comes first in the text, although show() takes the column number first.
QString FormTableCellControlsOverlayController::title() const
{
    return QStringLiteral("Контроли ячейки — строка %1, графа %2").arg(_rowNumber).arg(_columnNumber);
}

QSizeF FormTableCellControlsOverlayController::hostSize() const
{
    return _host ? QSizeF(_host->size()) : QSizeF(0, 0);
}

// The upper bounds go through std::max because std::clamp needs low <= high, which a small host
// would break. With W = 700, _left = 240 and _width = 520 the width becomes 700 - 240 - 8 = 452.
// The left and top limits keep 48 pixels of width and 30 of height inside the host. The stored
// fields stay unchanged, so the window regains its size when the host grows.
QRectF FormTableCellControlsOverlayController::shownRect(double W, double H) const
{
    const double listHeight = std::max(_height, 160.0);
    const double width = std::clamp(_width, kMinWidth, std::max(W - _left - 8, kMinWidth));
    const double left = std::clamp(_left, 0.0, std::max(W - 48, 0.0));
    const double top = std::clamp(_top, 0.0, std::max(H - 30, 0.0));
    const double height = _collapsed ? 30 : listHeight + 30 + 14;
    return QRectF(left, top, width, height);
}

void FormTableCellControlsOverlayController::show(QWidget *host, QList<FormTableHighlightControl> controls,
                                                  int columnNumber, int rowNumber)
{
    if (!host)
        return;
    _controls = std::move(controls);
    _columnNumber = columnNumber;
    _rowNumber = rowNumber;
    // The window is created on its host, so another host needs a new window. This must happen
    // before _host is overwritten, as the comparison needs the old one.
    if (_window && _host != host)
        remove();
    _host = host;
    // Only the first opening picks a place. A host of 1200 × 600 gives left (1200 - 520) / 2 = 340
    // and top 72; one 500 wide gives -10, raised to 8. Later openings reuse the stored position.
    if (!_placed) {
        _left = std::max((host->width() - _width) / 2.0, 8.0);
        _top = std::min(host->height() * 0.12, 80.0);
        _placed = true;
    }
    if (!_window)
        build();
    refresh();
}

// Runs from the window's own close callback, so deletion is deferred: deleting at once would
// destroy the window while its code is still on the stack. Clearing the pointers makes isOpen()
// false immediately and lets the next show() build anew. A second call does nothing.
void FormTableCellControlsOverlayController::remove()
{
    if (_window) {
        _window->hide();
        _window->deleteLater();
    }
    _window = nullptr;
    _list = nullptr;
    _empty = nullptr;
}

void FormTableCellControlsOverlayController::build()
{
    auto *window = new OrvantaToolWindow(_host);
    _window = window;
    auto *body = new QWidget(window);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    _empty = new QLabel(QStringLiteral("Для этой ячейки контролей нет."), body);
    _empty->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
    _empty->setContentsMargins(12, 12, 12, 12);
    _empty->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _empty->setWordWrap(true);
    layout->addWidget(_empty, 1);
    _list = new QListWidget(body);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setUniformItemSizes(false);
    // A view does not take ownership of its delegate, so the list is made its parent and they are
    // destroyed together.
    _list->setItemDelegate(new ControlRowDelegate(&_controls, _list));
    layout->addWidget(_list, 1);
    window->setBody(body);
    window->setOnClose([this] { remove(); });
    window->setOnToggleCollapsed([this] { toggleCollapsed(); });
    window->setOnDrag([this](const OrvantaPointerMove &move) { dragBy(move.delta.x(), move.delta.y()); });
    window->setOnResize([this](const OrvantaPointerMove &move) { resizeBy(move.delta.x(), move.delta.y()); });
    window->show();
    window->raise();
}

void FormTableCellControlsOverlayController::refresh()
{
    // _list and _empty are plain pointers that are valid only along with _window, so this check
    // guards them too.
    if (!_window)
        return;
    _window->setTitle(title());
    _empty->setVisible(_controls.isEmpty());
    _list->setVisible(!_controls.isEmpty());
    _list->clear();
    for (int i = 0; i < _controls.size(); ++i) {
        // One item per control, in list order, because the delegate finds its control by row. The
        // delegate paints from _controls and not from this text.
        auto *item = new QListWidgetItem(rowLines(_controls[i]).join(u'\n'));
        item->setFlags(Qt::ItemIsEnabled);
        _list->addItem(item);
    }
    place();
}

void FormTableCellControlsOverlayController::place()
{
    if (!_window || !_host)
        return;
    const QSizeF size = hostSize();
    const QRectF r = shownRect(size.width(), size.height());
    // The collapsed flag and body height are set before frameHeight() is read below, which
    // supplies the height; shownRect() supplies only left, top and width.
    _window->setCollapsed(_collapsed);
    _window->setBodyHeight(std::max(_height, 160.0));
    _window->setGeometry(int(r.left()), int(r.top()), int(r.width()), _window->frameHeight() + 2);
    _window->raise();
}

void FormTableCellControlsOverlayController::dragBy(double dx, double dy)
{
    const QSizeF size = hostSize();
    // The clamped value is stored, so the position does not run past the edge. On a host 800 wide,
    // left stops at 752.
    _left = std::clamp(_left + dx, 0.0, std::max(size.width() - 48.0, 0.0));
    _top = std::clamp(_top + dy, 0.0, std::max(size.height() - 30.0, 0.0));
    place();
}

void FormTableCellControlsOverlayController::resizeBy(double dx, double dy)
{
    const QSizeF size = hostSize();
    _width = std::clamp(_width + dx, kMinWidth, std::max(size.width() - _left - 4, kMinWidth));
    // The 30 and 14 are the same extra height that shownRect() adds to the list. With a host 700
    // high and _top at 80 the list can grow to 700 - 80 - 48 = 572.
    _height = std::clamp(_height + dy, 160.0, std::max(size.height() - _top - 30 - 14 - 4, 160.0));
    place();
}

// _height is left alone, so expanding brings back the earlier list height.
void FormTableCellControlsOverlayController::toggleCollapsed()
{
    _collapsed = !_collapsed;
    place();
}
