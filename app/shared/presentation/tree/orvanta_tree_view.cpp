/*
 * Shows a tree as a flat, scrollable list of rows with search, check boxes and children loaded on
 * demand. setConfig stores the owner's nodes, index flattens them into _flat and _byKey, and
 * rebuildRows derives _rows, which the model and the delegate read. Mouse input runs the other
 * way: RowsView hands positions to the view, which finds the row and region hit and ends in toggle
 * or an owner callback. Selection and checks come from the config, while expansion, the loading
 * key and the search text live here. index must run before rebuildRows when the nodes change,
 * because _flat points into _config.nodes.
 */
#include "shared/presentation/tree/orvanta_tree_view.h"

#include "core/async/ui_async.h"
#include "core/theme/presentation/app_theme.h"
#include "shared/presentation/widgets/orvanta_compact_checkbox.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

// One node in the depth-first array. Links are array positions rather than pointers, so they
// survive a reallocation while index is still appending.
struct OrvantaTreeView::Flat {
    // Borrowed from _config.nodes; it dangles once the config is replaced, until index runs again.
    const OrvantaTreeNodeData *data = nullptr;
    // Position of the parent in _flat, or -1 for a root, which ends the upward walk in
    // schedulePathToSelection.
    int parent = -1;
    int depth = 0;
    std::vector<int> children;
    // The lowercased title, kept so that a keystroke in the search box does not convert the titles
    // again.
    QString lower;
    // check leaves in the subtree and how many of them are checked
    int leafTotal = 0;
    int leafChecked = 0;
    // search state of the current query
    bool selfMatch = false;
    // True when the node or a descendant matches. rebuildRows refreshes both flags while a filter
    // is active; without one they may be left over from an earlier query and must not be read.
    bool subtreeMatch = false;
};

namespace {

constexpr int kCheckboxSize = OrvantaCompactCheckbox::kBoxSize;
constexpr int kBusySize = 14;

// The row is as high as the larger of the expander and the text plus 2 pixels, the same 2 that
// paint takes off for the title. With an expander of 20 and a font height of 16 the result is
// max(20, 18) = 20.
int rowHeightFor(const QFont &font, double expander)
{
    return std::max(int(expander), QFontMetrics(font).height() + 2);
}

} // namespace

// ---------------------------------------------------------------------------

class OrvantaTreeView::RowsModel : public QAbstractListModel {
public:
    explicit RowsModel(OrvantaTreeView *owner) : QAbstractListModel(owner), _owner(owner) {}
    int rowCount(const QModelIndex &parent) const override
    {
        // A list has no nested rows, so a valid parent reports zero; depth exists only as
        // indentation in the delegate.
        return parent.isValid() ? 0 : int(_owner->_rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The rows live in the owner and are replaced as a whole, so an index may be beyond the
        // current end.
        if (!index.isValid() || index.row() >= int(_owner->_rows.size()))
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return _owner->_rows[size_t(index.row())].title;
        return {};
    }
    // Announces the whole list as new; there are no incremental insert or remove signals, so this
    // has to follow each change to _rows.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    OrvantaTreeView *_owner;
};

// Paints a row entirely from its OrvantaTreeRow, not from the style's selection state. regionAt
// repeats the horizontal geometry used here, so a change to the indent, expander or box position
// has to be made in both places.
class OrvantaTreeView::RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(OrvantaTreeView *owner) : QStyledItemDelegate(owner), _owner(owner) {}

    // Ignores the index because the rows share one height, which setUniformItemSizes in RowsView
    // relies on. The width of 100 does not limit the painting, which uses the rectangle the list
    // passes in.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        const OrvantaThemeExtension ext = orvantaTheme(_owner);
        return {100, rowHeightFor(orvantaFont(OrvantaTextStyle::bodySmall), ext.treeExpanderSize)};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.row() >= int(_owner->_rows.size()))
            return;
        const OrvantaTreeRow &row = _owner->_rows[size_t(index.row())];
        const OrvantaThemeExtension ext = orvantaTheme(_owner);
        const QRect r = option.rect;
        p->save();
        if (row.selected)
            p->fillRect(r, OrvantaColors::primary);
        const QColor text = row.selected ? OrvantaColors::onPrimary : OrvantaColors::onSurface;
        const int inset = int(ext.treeBaseIndent + row.depth * ext.treeIndentStep);
        const int exp = int(ext.treeExpanderSize);
        const QRect expander(r.left() + inset, r.top() + (r.height() - exp) / 2, exp, exp);
        if (row.loading) {
            // The arc's rectangle is 12 pixels wide; the 2-pixel pen adds one pixel on either
            // side, which gives the full 14 of kBusySize.
            const QRect spin(expander.center().x() - kBusySize / 2 + 1, expander.center().y() - kBusySize / 2 + 1,
                             kBusySize - 2, kBusySize - 2);
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(QPen(row.selected ? OrvantaColors::onPrimary : OrvantaColors::primary, 2.0, Qt::SolidLine, Qt::RoundCap));
            // drawArc counts in sixteenths of a degree. Phase 3 starts the arc at 90 degrees,
            // passed as 1440, and the arc spans three quarters of a circle.
            p->drawArc(spin, (_owner->_spinPhase * 30) * 16, 270 * 16);
        } else if (row.expandable) {
            // A downward arrow when expanded, a right chevron when collapsed.
            const double icon = 20.0;
            const QPointF c = QRectF(expander).center();
            QPainterPath path;
            if (row.drawnExpanded) {
                path.moveTo(c.x() - icon * 0.25, c.y() - icon * 0.12);
                path.lineTo(c.x() + icon * 0.25, c.y() - icon * 0.12);
                path.lineTo(c.x(), c.y() + icon * 0.16);
                path.closeSubpath();
                p->setRenderHint(QPainter::Antialiasing);
                p->setPen(Qt::NoPen);
                p->setBrush(text);
                p->drawPath(path);
            } else {
                path.moveTo(c.x() - icon * 0.09, c.y() - icon * 0.2);
                path.lineTo(c.x() + icon * 0.13, c.y());
                path.lineTo(c.x() - icon * 0.09, c.y() + icon * 0.2);
                p->setRenderHint(QPainter::Antialiasing);
                p->setPen(QPen(text, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p->setBrush(Qt::NoBrush);
                p->drawPath(path);
            }
        }
        int titleRight = r.right();
        if (row.box != OrvantaTreeRow::Box::none) {
            // QRect::right() is the last pixel inside the rectangle, hence the + 1. With right at
            // 199 and a box of 16, the box covers 184 to 199.
            const QRect box(r.right() - kCheckboxSize + 1, r.top() + (r.height() - kCheckboxSize) / 2, kCheckboxSize, kCheckboxSize);
            OrvantaCompactCheckbox::paintBox(*p, box, row.boxValue, row.boxEnabled, _owner, row.selected);
            titleRight = box.left() - 1;
        }
        // Runs from the pixel after the expander up to titleRight inclusive. With the expander
        // ending at 39 and titleRight at 183 the width is 144. In a very narrow or deeply indented
        // row the width stops at 0 instead of turning negative.
        const QRect titleRect(expander.right() + 1, r.top() + 1, std::max(0, titleRight - expander.right()), r.height() - 2);
        QFont font = orvantaFont(OrvantaTextStyle::bodySmall);
        if (row.bold)
            font.setWeight(QFont::Bold);
        const QFontMetrics fm(font);
        const QString elided = fm.elidedText(row.title, Qt::ElideRight, titleRect.width());
        QTextLayout layout(elided, font);
        QList<QTextLayout::FormatRange> formats;
        for (const auto &[start, length] : row.highlights) {
            // Highlights were computed on the full title, but the text drawn may be shortened, so
            // ranges past its end are dropped and ranges across it are cut. If a 13-character
            // title is elided to 9 characters, a match at 8 of length 5 keeps min(5, 1) = 1.
            if (start >= elided.size())
                continue;
            QTextLayout::FormatRange f;
            f.start = start;
            f.length = std::min<int>(length, int(elided.size()) - start);
            f.format.setFontWeight(row.bold ? QFont::Bold : QFont::DemiBold);
            f.format.setBackground(row.selected ? withOpacity(OrvantaColors::onPrimary, 0.28)
                                                : withOpacity(OrvantaColors::primary, 0.22));
            formats.append(f);
        }
        // The formats have to be in place before the line is laid out, because their heavier
        // weight changes the glyph widths.
        layout.setFormats(formats);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(titleRect.width());
        layout.endLayout();
        p->setPen(text);
        // Centres the line vertically; QTextLayout draws from the top left corner of the text, not
        // from the baseline.
        const double y = titleRect.top() + (titleRect.height() - (line.isValid() ? line.height() : 0)) / 2.0;
        layout.draw(p, QPointF(titleRect.left(), y));
        p->restore();
    }

private:
    OrvantaTreeView *_owner;
};

// The list widget, reduced to scrolling, hit testing and event forwarding. The mouse handlers do
// not call the base class, so QListView's own press and selection handling stays out of the way.
class OrvantaTreeView::RowsView : public QListView {
public:
    explicit RowsView(OrvantaTreeView *owner) : QListView(owner), _owner(owner)
    {
        // Without tracking, move events arrive only while a button is held, and the cursor would
        // not change over an expander.
        setMouseTracking(true);
        // Lets the list measure one row and use it for the others; it holds only as long as
        // sizeHint does not depend on the index.
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::NoSelection);
        setFocusPolicy(Qt::NoFocus); // rows take no keys
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    }

    // Takes a viewport position. An empty result means there is no row there, and callers treat it
    // that way.
    QString keyAt(const QPoint &pos) const
    {
        const QModelIndex i = indexAt(pos);
        if (!i.isValid() || i.row() >= int(_owner->_rows.size()))
            return QString();
        return _owner->_rows[size_t(i.row())].key;
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // The right button acts on press, the left on release, so that the left click can be told
        // apart from the release that ends a double click.
        if (e->button() == Qt::RightButton)
            _owner->onViewportClick(e->position().toPoint(), Qt::RightButton, e->globalPosition().toPoint());
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The release that ends a double click is not a click of its own.
        if (std::exchange(_swallowRelease, false)) {
            e->accept();
            return;
        }
        if (e->button() == Qt::LeftButton)
            _owner->onViewportClick(e->position().toPoint(), Qt::LeftButton, e->globalPosition().toPoint());
        e->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            _owner->onViewportDoubleClick(e->position().toPoint());
        // Qt sends press, release, double click, release. The first release has already been
        // handled as a click; this flag makes mouseReleaseEvent drop the second one.
        _swallowRelease = true;
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        const QString key = keyAt(e->position().toPoint());
        const OrvantaTreeRow *row = key.isEmpty() ? nullptr : _owner->rowFor(key);
        // The hand cursor appears only over an arrow that is really drawn: a leaf has the same
        // expander area but nothing to open, and a loading row shows the spinner there.
        const bool onExpander = row && row->expandable && !row->loading
            && _owner->regionAt(key, e->position().toPoint()) == Region::expander;
        viewport()->setCursor(onExpander ? Qt::PointingHandCursor : Qt::ArrowCursor);
        e->accept();
    }
    bool viewportEvent(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            const QString key = keyAt(help->pos());
            const OrvantaTreeRow *row = key.isEmpty() ? nullptr : _owner->rowFor(key);
            if (row && row->expandable && !row->loading && _owner->regionAt(key, help->pos()) == Region::expander)
                QToolTip::showText(help->globalPos(), row->drawnExpanded ? QStringLiteral("Свернуть") : QStringLiteral("Развернуть"), viewport());
            else
                QToolTip::hideText();
            // Tooltip events end here, whether a text was shown or hidden, so the base class does
            // not look for a tooltip in the model.
            return true;
        }
        return QListView::viewportEvent(event);
    }

private:
    OrvantaTreeView *_owner;
    bool _swallowRelease = false;
};

// ---------------------------------------------------------------------------

OrvantaTreeView::OrvantaTreeView(QWidget *parent)
    : QWidget(parent),
      _heading(new QLabel(this)),
      _search(new QLineEdit(this)),
      _content(new QStackedWidget(this)),
      _message(new QLabel(this)),
      _busy(new QWidget(this)),
      _view(new RowsView(this)),
      _model(new RowsModel(this)),
      _singleClickTimer(new QTimer(this)),
      _spinTimer(new QTimer(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _heading->setFont(orvantaFont(OrvantaTextStyle::titleLarge));
    _heading->setContentsMargins(0, 0, 0, 6);
    _heading->hide();
    layout->addWidget(_heading);
    _search->setClearButtonEnabled(false);
    _search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; padding: 4px 6px; }"));
    _search->hide();
    layout->addWidget(_search);
    // Both typing and setSearchText reach the rows through this signal. Setting the text that is
    // already there emits nothing and so rebuilds nothing.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &) { rebuildRows(); });

    _message->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
    _message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _message->setWordWrap(true);
    _message->setContentsMargins(4, 4, 4, 4);
    auto *busyLayout = new QVBoxLayout(_busy);
    busyLayout->setContentsMargins(0, 32, 0, 32);
    auto *bar = new QProgressBar(_busy);
    // Equal minimum and maximum put a QProgressBar into its busy mode, without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 4);
    busyLayout->addWidget(bar, 0, Qt::AlignHCenter | Qt::AlignTop);
    busyLayout->addStretch(1);

    _view->setModel(_model);
    _view->setItemDelegate(new RowDelegate(this));
    _content->addWidget(_view);
    _content->addWidget(_message);
    _content->addWidget(_busy);
    layout->addWidget(_content, 1);

    _singleClickTimer->setSingleShot(true);
    // Runs a title click that onViewportClick has held back. The key is looked up afresh because
    // the rows may have been rebuilt during the wait; if the row is gone, the click is dropped.
    connect(_singleClickTimer, &QTimer::timeout, this, [this]() {
        const QString key = std::exchange(_pendingClickKey, QString());
        if (const OrvantaTreeRow *row = rowFor(key))
            handleTitleClick(*row);
    });
    _spinTimer->setInterval(80);
    connect(_spinTimer, &QTimer::timeout, this, [this]() {
        // Twelve phases of 30 degrees make a full turn, which at 80 ms a step takes 960 ms.
        _spinPhase = (_spinPhase + 1) % 12;
        _view->viewport()->update();
    });
}

OrvantaTreeView::~OrvantaTreeView() = default;

QWidget *OrvantaTreeView::rowsViewport() const
{
    return _view->viewport();
}

QString OrvantaTreeView::searchText() const
{
    return _search->text();
}

void OrvantaTreeView::setSearchText(const QString &text)
{
    _search->setText(text);
}

// Text left in a hidden search box does not filter, and neither does text made of spaces alone.
bool OrvantaTreeView::isFilterActive() const
{
    return _config.showSearch && !_search->text().trimmed().isEmpty();
}

// Rebuilds the flat array, the roots, the key lookup and the check counts from _config. A parent
// is stored before its children, so a loop from the end sees the children first; the counts here
// and the search flags in rebuildRows depend on that order.
void OrvantaTreeView::index()
{
    _flat.clear();
    _roots.clear();
    _byKey.clear();
    // Only a guess to save reallocations; the array grows past it if needed.
    _flat.reserve(size_t(_config.nodes.size()) * 4);
    std::function<int(const OrvantaTreeNodeData &, int, int)> add = [&](const OrvantaTreeNodeData &n, int parent, int depth) {
        const int me = int(_flat.size());
        Flat f;
        f.data = &n;
        f.parent = parent;
        f.depth = depth;
        f.lower = n.title.toLower();
        _flat.push_back(std::move(f));
        // Keeps the first node for a repeated key. Later ones still get rows but cannot be reached
        // through _byKey.
        if (!_byKey.contains(n.key))
            _byKey.insert(n.key, me);
        for (const OrvantaTreeNodeData &c : n.children) {
            const int ci = add(c, me, depth + 1);
            // The parent is looked up by index again because the recursive call may have
            // reallocated _flat, which would invalidate a reference taken before it.
            _flat[size_t(me)].children.push_back(ci);
        }
        return me;
    };
    for (const OrvantaTreeNodeData &n : std::as_const(_config.nodes))
        _roots.push_back(add(n, -1, 0));
    // Check leaf counts bottom-up: children follow their parent in the array.
    for (int i = int(_flat.size()) - 1; i >= 0; --i) {
        Flat &f = _flat[size_t(i)];
        f.leafTotal = 0;
        f.leafChecked = 0;
        if (isCheckLeaf(i)) {
            f.leafTotal = 1;
            f.leafChecked = _config.checkedKeys.contains(f.data->key) ? 1 : 0;
        } else {
            for (int c : f.children) {
                f.leafTotal += _flat[size_t(c)].leafTotal;
                f.leafChecked += _flat[size_t(c)].leafChecked;
            }
        }
    }
}

// A lazy node counts as expandable only if there is a loader; without one it is treated as a leaf.
bool OrvantaTreeView::isExpandable(int node) const
{
    const OrvantaTreeNodeData *d = _flat[size_t(node)].data;
    return d->hasChildren() || (d->hasLazyChildren && bool(_config.onLoadChildren));
}

// A lazy node that could still load children is not a check leaf, as its real leaves are not known
// yet.
bool OrvantaTreeView::isCheckLeaf(int node) const
{
    return _config.showCheckboxes && !isExpandable(node);
}

// Requires at least one known leaf below. A lazy node not yet loaded has leafTotal 0 and therefore
// gets no box at all, neither leaf nor cascade.
bool OrvantaTreeView::isCascadeParent(int node) const
{
    return _config.showCheckboxes && _config.cascadeCheckboxes && isExpandable(node) && _flat[size_t(node)].leafTotal > 0;
}

// The pointer leads into the current config and is valid until the next setConfig. An unknown key
// gives null.
const OrvantaTreeNodeData *OrvantaTreeView::node(const QString &key) const
{
    const int i = _byKey.value(key, -1);
    return i < 0 ? nullptr : _flat[size_t(i)].data;
}

// Collects the check leaves in display order, regardless of expansion or search. For a key that is
// itself a check leaf the result is that key; for an unknown key, or with checkboxes off, it is
// empty.
QStringList OrvantaTreeView::checkLeafKeysUnder(const QString &key) const
{
    QStringList out;
    const int start = _byKey.value(key, -1);
    if (start < 0)
        return out;
    std::function<void(int)> walk = [&](int i) {
        if (isCheckLeaf(i))
            out.append(_flat[size_t(i)].data->key);
        for (int c : _flat[size_t(i)].children)
            walk(c);
    };
    walk(start);
    return out;
}

// Replaces all inputs at once. The order matters: index first, then expansion, which needs _byKey,
// then the rows. The search text is left as it is, so an active filter applies to the new nodes
// too.
void OrvantaTreeView::setConfig(OrvantaTreeViewConfig config)
{
    // Keep the previous roots alive for the sole-root comparison.
    const QList<OrvantaTreeNodeData> previous = _config.nodes;
    const bool first = !_created;
    _config = std::move(config);
    _created = true;
    index();

    _heading->setVisible(_config.title.has_value());
    _heading->setText(_config.title.value_or(QString()));
    _search->setVisible(_config.showSearch);
    _search->setPlaceholderText(_config.searchHint);
    layout()->setContentsMargins(_config.padding);

    if (!first) {
        // Forgets expanded keys whose nodes have gone; if such a node comes back later, it starts
        // collapsed.
        for (auto it = _expanded.begin(); it != _expanded.end();) {
            if (!_byKey.contains(*it))
                it = _expanded.erase(it);
            else
                ++it;
        }
    }
    applySoleRootRule(first ? nullptr : &previous);
    rebuildRows();
    schedulePathToSelection();
}

// Opens a single root that has children, since a closed one would leave just one row to see. It
// applies when that situation is new, not on each config.
void OrvantaTreeView::applySoleRootRule(const QList<OrvantaTreeNodeData> *previous)
{
    if (_config.nodes.size() != 1 || !_config.nodes.first().hasChildren())
        return;
    const QString key = _config.nodes.first().key;
    // The same sole root was already there with children, so its state is left alone; otherwise a
    // root the user had collapsed would reopen at the next setConfig.
    if (previous && previous->size() == 1 && previous->first().hasChildren() && previous->first().key == key)
        return;
    _expanded.insert(key);
}

// Opens the ancestors of the selected node so that its row exists. The node itself is not expanded
// and the list is not scrolled.
void OrvantaTreeView::schedulePathToSelection()
{
    if (!_config.selectedKey)
        return;
    const QString selected = *_config.selectedKey;
    // After the first frame, and only while the view still exists.
    orvanta::async::afterFrame(this, [this, selected]() {
        // Looked up when the callback runs, because another setConfig may have replaced the nodes
        // in the meantime.
        const int i = _byKey.value(selected, -1);
        if (i < 0)
            return;
        bool changed = false;
        for (int p = _flat[size_t(i)].parent; p >= 0; p = _flat[size_t(p)].parent) {
            const QString key = _flat[size_t(p)].data->key;
            if (!_expanded.contains(key)) {
                _expanded.insert(key);
                changed = true;
            }
        }
        if (changed)
            rebuildRows();
    });
}

// Derives the visible rows from scratch, picks the page to show and resets the model. Pointers and
// references into _rows are invalid afterwards, which is why callers copy a row before doing
// anything that can lead here.
void OrvantaTreeView::rebuildRows()
{
    _query = _search->text().trimmed();
    _lowerQuery = _query.toLower();
    const bool filtering = isFilterActive();
    if (filtering) {
        // Backwards, so that the children's subtreeMatch is settled before the parent reads it.
        for (int i = int(_flat.size()) - 1; i >= 0; --i) {
            Flat &f = _flat[size_t(i)];
            f.selfMatch = f.lower.contains(_lowerQuery);
            f.subtreeMatch = f.selfMatch;
            if (!f.subtreeMatch)
                for (int c : f.children)
                    if (_flat[size_t(c)].subtreeMatch) {
                        f.subtreeMatch = true;
                        break;
                    }
        }
    }
    _rows.clear();
    const QString selected = _config.selectedKey.value_or(QString());
    const bool hasSelected = _config.selectedKey.has_value();
    std::function<void(int, bool)> addRow = [&](int i, bool ancestorMatched) {
        const Flat &f = _flat[size_t(i)];
        OrvantaTreeRow row;
        row.node = i;
        row.key = f.data->key;
        row.title = f.data->title;
        row.depth = f.depth;
        row.expandable = isExpandable(i);
        // A filter draws expandable nodes open without touching _expanded, so the user's own
        // expansion returns when the search is cleared.
        row.drawnExpanded = row.expandable && (filtering || _expanded.contains(row.key));
        row.loading = _loadingKey && *_loadingKey == row.key;
        row.selected = hasSelected && row.key == selected;
        if (isCheckLeaf(i)) {
            row.box = OrvantaTreeRow::Box::leaf;
            // With checkboxes disabled the boxes are painted as checked whatever checkedKeys
            // holds; the same goes for cascade parents below.
            row.boxValue = _config.checkboxesEnabled ? _config.checkedKeys.contains(row.key) : true;
        } else if (isCascadeParent(i)) {
            row.box = OrvantaTreeRow::Box::cascade;
            // Checked, unchecked or partial, from the leaf counts: with 3 leaves, 0 checked gives
            // false, 3 gives true and 2 gives no value, the partial state.
            if (!_config.checkboxesEnabled)
                row.boxValue = true;
            else if (f.leafChecked == 0)
                row.boxValue = false;
            else if (f.leafChecked == f.leafTotal)
                row.boxValue = true;
            else
                row.boxValue = std::nullopt;
        }
        row.boxEnabled = _config.checkboxesEnabled;
        row.bold = _config.emphasizeChecked
            && (_config.checkedKeys.contains(row.key) || (isCascadeParent(i) && f.leafChecked == f.leafTotal));
        // The query must not be empty: an empty string is found at any position and has length 0,
        // so the loop below would not advance.
        if (filtering && !_lowerQuery.isEmpty()) {
            int from = 0;
            while (true) {
                const int at = int(f.lower.indexOf(_lowerQuery, from));
                if (at < 0)
                    break;
                row.highlights.append({at, int(_lowerQuery.size())});
                // Continues after the match, so matches do not overlap: "ana" in "banana" is
                // marked once, at 1, since the search goes on from 4.
                from = at + int(_lowerQuery.size());
            }
        }
        _rows.push_back(std::move(row));
        if (!(_rows.back().drawnExpanded) || f.children.empty())
            return;
        // Below a node that matches, the whole subtree is listed so its contents can be browsed;
        // elsewhere only the branches leading to a match are. Searching for a folder's name thus
        // shows its files even if none of them match.
        const bool allChildren = !filtering || f.selfMatch || ancestorMatched;
        for (int c : f.children)
            if (allChildren || _flat[size_t(c)].subtreeMatch)
                addRow(c, filtering && (ancestorMatched || f.selfMatch));
    };
    for (int r : _roots)
        if (!filtering || _flat[size_t(r)].subtreeMatch)
            addRow(r, false);

    // Loading takes precedence over the nodes. An empty tree without a message shows the empty
    // list.
    if (_config.loading)
        _content->setCurrentWidget(_busy);
    else if (_config.nodes.isEmpty() && _config.emptyMessage) {
        _message->setText(*_config.emptyMessage);
        _content->setCurrentWidget(_message);
    } else
        _content->setCurrentWidget(_view);
    if (_loadingKey)
        _spinTimer->start();
    else
        _spinTimer->stop();
    _model->reset();
    emit rowsRebuilt();
}

QString OrvantaTreeView::contentKind() const
{
    if (_content->currentWidget() == _busy)
        return QStringLiteral("busy");
    if (_content->currentWidget() == _message)
        return QStringLiteral("message");
    return QStringLiteral("rows");
}

// Empty while the busy bar or the message is shown, although _rows may still hold rows at that
// point.
QStringList OrvantaTreeView::visibleKeys() const
{
    QStringList keys;
    if (contentKind() != QStringLiteral("rows"))
        return keys;
    for (const OrvantaTreeRow &r : _rows)
        keys.append(r.key);
    return keys;
}

// A linear search over the visible rows: a node inside a collapsed or filtered-out branch gives
// -1, and a repeated key gives its first row.
int OrvantaTreeView::rowIndexOf(const QString &key) const
{
    for (size_t i = 0; i < _rows.size(); ++i)
        if (_rows[i].key == key)
            return int(i);
    return -1;
}

// The pointer is valid until the next rebuildRows; copy the row if a callback or toggle comes in
// between.
const OrvantaTreeRow *OrvantaTreeView::rowFor(const QString &key) const
{
    const int i = rowIndexOf(key);
    return i < 0 ? nullptr : &_rows[size_t(i)];
}

// In viewport coordinates, so it shifts with scrolling.
QRect OrvantaTreeView::rowRect(const QString &key) const
{
    const int i = rowIndexOf(key);
    return i < 0 ? QRect() : _view->visualRect(_model->index(i, 0));
}

// Uses only the x coordinate, as the key already fixes the row. A row that cannot be found counts
// as title, and a leaf's blank expander area still counts as expander, where clickRow then does
// nothing.
OrvantaTreeView::Region OrvantaTreeView::regionAt(const QString &key, const QPoint &pos) const
{
    const OrvantaTreeRow *row = rowFor(key);
    const QRect r = rowRect(key);
    if (!row || r.isNull())
        return Region::title;
    const OrvantaThemeExtension ext = orvantaTheme(this);
    const int inset = int(ext.treeBaseIndent + row->depth * ext.treeIndentStep);
    if (pos.x() >= r.left() + inset && pos.x() < r.left() + inset + int(ext.treeExpanderSize))
        return Region::expander;
    // Matches the painted box: with right at 199 and a size of 16, x > 183 starts at its first
    // pixel, 184.
    if (row->box != OrvantaTreeRow::Box::none && pos.x() > r.right() - kCheckboxSize)
        return Region::checkbox;
    return Region::title;
}

// Flips the expansion, or starts a load for a lazy node that has no children yet. In the second
// case the node opens only after the loader has reported back and the children have really
// arrived.
void OrvantaTreeView::toggle(int node)
{
    const OrvantaTreeNodeData *d = _flat[size_t(node)].data;
    const QString key = d->key;
    if (d->hasChildren() || !d->hasLazyChildren || !_config.onLoadChildren) {
        if (_expanded.contains(key))
            _expanded.remove(key);
        else
            _expanded.insert(key);
        rebuildRows();
        return;
    }
    if (_expanded.contains(key)) {
        _expanded.remove(key);
        rebuildRows();
        return;
    }
    // Set before the loader runs, so that the spinner shows and a loader that calls done at once
    // finds the key to clear.
    _loadingKey = key;
    rebuildRows();
    QPointer<OrvantaTreeView> self(this);
    // Calls a copy, because the owner may set a new config from within the loader, which would
    // destroy the function while it is running.
    auto load = _config.onLoadChildren;
    // The callback may come late, after the view has been deleted; self then reads as null.
    load(key, [self, key]() {
        if (!self)
            return;
        // Whichever load ends first clears the one indicator.
        self->_loadingKey.reset();
        self->rebuildRows();
        orvanta::async::afterFrame(self, [self, key]() {
            const OrvantaTreeNodeData *n = self->node(key);
            // After a failed or empty load there are no children, and the node stays collapsed so
            // that the next click tries again.
            if (n && n->hasChildren()) {
                self->_expanded.insert(key);
                self->rebuildRows();
            }
        });
    });
}

void OrvantaTreeView::handleTitleClick(const OrvantaTreeRow &rowIn)
{
    const OrvantaTreeRow row = rowIn; // the rows are rebuilt below
    // A copy, because the callbacks and toggle can lead to a new config, which would free the node
    // this points to.
    const OrvantaTreeNodeData data = *_flat[size_t(row.node)].data;
    // On a row with a box the title works as part of the box: it changes the check and neither
    // expands nor selects.
    if (row.box != OrvantaTreeRow::Box::none) {
        if (!_config.checkboxesEnabled || !_config.onCheckChanged)
            return;
        if (row.box == OrvantaTreeRow::Box::leaf)
            _config.onCheckChanged(data, !_config.checkedKeys.contains(row.key));
        else
            _config.onCheckChanged(data, !(row.boxValue.has_value() && *row.boxValue));
        return;
    }
    const bool filtering = isFilterActive();
    // During a search loaded nodes are drawn open anyway, so toggling them would change nothing
    // visible; a lazy node without children can still be loaded.
    if (row.expandable && !row.loading && (!filtering || !data.hasChildren()))
        toggle(row.node);
    // A lazy node whose children are not loaded yet also passes as a leaf here, so one click can
    // both load and select it.
    const bool selectable = _config.selectionMode == OrvantaTreeSelectionMode::anyNode || !data.hasChildren();
    if (selectable && _config.onSelected)
        _config.onSelected(data);
}

// Tells whether a single click on this row has to wait. It must agree with handleDoubleClick: a
// true here delays the title click by the double-click interval, and a false lets it through at
// once.
bool OrvantaTreeView::hasDistinctDoubleClick(const OrvantaTreeRow &row) const
{
    const OrvantaTreeNodeData *d = _flat[size_t(row.node)].data;
    if (row.box != OrvantaTreeRow::Box::none)
        return bool(_config.onLeafDoubleTap);
    if (_config.onNodeDoubleTap)
        return true;
    return !d->hasChildren() && !d->hasLazyChildren && bool(_config.onLeafDoubleTap);
}

// Box rows use onLeafDoubleTap even when they are cascade parents, and do not reach
// onNodeDoubleTap. On other rows onNodeDoubleTap comes first, and the leaf callback is left for
// nodes with neither loaded nor lazy children.
void OrvantaTreeView::handleDoubleClick(const OrvantaTreeRow &rowIn)
{
    const OrvantaTreeRow row = rowIn;
    const OrvantaTreeNodeData data = *_flat[size_t(row.node)].data;
    if (row.box != OrvantaTreeRow::Box::none) {
        if (_config.onLeafDoubleTap)
            _config.onLeafDoubleTap(data);
        else
            handleTitleClick(row);
        return;
    }
    if (_config.onNodeDoubleTap) {
        _config.onNodeDoubleTap(data);
        return;
    }
    if (!data.hasChildren() && !data.hasLazyChildren) {
        if (_config.onLeafDoubleTap)
            _config.onLeafDoubleTap(data);
        else
            handleTitleClick(row);
    }
}

// Acts at once, without waiting for a possible second click; that delay belongs to
// onViewportClick.
void OrvantaTreeView::clickRow(const QString &key, Region region)
{
    const OrvantaTreeRow *row = rowFor(key);
    if (!row)
        return;
    switch (region) {
    case Region::expander:
        if (row->expandable && !row->loading && (!isFilterActive() || !_flat[size_t(row->node)].data->hasChildren()))
            toggle(row->node);
        return;
    case Region::checkbox:
        if (row->box == OrvantaTreeRow::Box::none) {
            clickRow(key, Region::title);
            return;
        }
        if (!_config.checkboxesEnabled || !_config.onCheckChanged)
            return;
        {
            const OrvantaTreeNodeData data = *_flat[size_t(row->node)].data;
            if (row->box == OrvantaTreeRow::Box::leaf)
                _config.onCheckChanged(data, !(row->boxValue && *row->boxValue));
            else
                _config.onCheckChanged(data, row->boxValue.has_value() && !*row->boxValue);
        }
        return;
    case Region::title:
        handleTitleClick(*row);
        return;
    }
}

void OrvantaTreeView::doubleClickRow(const QString &key)
{
    if (const OrvantaTreeRow *row = rowFor(key))
        handleDoubleClick(*row);
}

void OrvantaTreeView::secondaryClickRow(const QString &key, const QPoint &globalPos)
{
    const OrvantaTreeRow *row = rowFor(key);
    if (row && _config.onNodeSecondaryTap)
        _config.onNodeSecondaryTap(*_flat[size_t(row->node)].data, globalPos);
}

// The entry point for mouse clicks. Right clicks, the expander and the checkbox act immediately;
// only a title whose row has its own double-click action is held back.
void OrvantaTreeView::onViewportClick(const QPoint &pos, Qt::MouseButton button, const QPoint &globalPos)
{
    const QString key = _view->keyAt(pos);
    if (key.isEmpty())
        return;
    if (button == Qt::RightButton) {
        secondaryClickRow(key, globalPos);
        return;
    }
    const Region region = regionAt(key, pos);
    const OrvantaTreeRow *row = rowFor(key);
    if (region == Region::title && row && hasDistinctDoubleClick(*row)) {
        // The row has a double-click action of its own: the single click
        // waits until a double click can no longer follow.
        _pendingClickKey = key;
        _singleClickTimer->start(QApplication::doubleClickInterval());
        return;
    }
    clickRow(key, region);
}

// The first click of the pair has already passed through onViewportClick, so a row with its own
// action has that click pending, and the timer has to be stopped or both actions would run.
void OrvantaTreeView::onViewportDoubleClick(const QPoint &pos)
{
    const QString key = _view->keyAt(pos);
    const OrvantaTreeRow *row = key.isEmpty() ? nullptr : rowFor(key);
    if (!row || regionAt(key, pos) != Region::title)
        return;
    if (hasDistinctDoubleClick(*row)) {
        _singleClickTimer->stop();
        _pendingClickKey.clear();
        handleDoubleClick(*row);
    }
    // Otherwise the double click counts as the one click already handled.
}
