/*
 * Shows an organisation tree as a flat list of rows, with an expander and a tri-state box on each.
 * Setting nodes, setting ticks and toggling an expander change the stored state and then call
 * rebuild, which flattens the visible nodes into _rows, picks the list or the empty text and
 * resets the model. The delegate paints from _rows, and the view turns mouse positions into
 * expander or box clicks by the same geometry. A box click changes nothing here: it hands a
 * proposed set to the callback, and new ticks appear once the owner passes them to setSelectedIds.
 */
#include "shared/presentation/tree/summary_admin_check_tree.h"

#include "core/theme/presentation/app_theme.h"
#include "shared/presentation/widgets/orvanta_compact_checkbox.h"

#include <QAbstractListModel>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Appends ids parent first, each once. A repeated id is skipped, but its children are still
// walked: node 1 with children 2 and 3, where 3 again holds a 2, gives 1, 2, 3.
void collectIds(const OrganisationTreeNode &node, QList<qint64> &out, QSet<qint64> &seen)
{
    if (!seen.contains(node.id)) {
        seen.insert(node.id);
        out.append(node.id);
    }
    for (const OrganisationTreeNode &c : node.children)
        collectIds(c, out, seen);
}

// Gathers the ids of the whole forest at any depth, in no order; setNodes uses it to drop expanded
// ids that are gone.
void collectAll(const QList<OrganisationTreeNode> &nodes, QSet<qint64> &out)
{
    for (const OrganisationTreeNode &n : nodes) {
        out.insert(n.id);
        collectAll(n.children, out);
    }
}

} // namespace

// Holds no data of its own: it reads the owner's _rows on each call, so it must be reset whenever
// they are rebuilt.
class SummaryAdminCheckTree::Model : public QAbstractListModel {
public:
    explicit Model(SummaryAdminCheckTree *owner) : QAbstractListModel(owner), _owner(owner) {}
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(_owner->_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the title is offered, under the display role; the delegate takes depth, box and
        // expander state straight from _rows.
        if (role == Qt::DisplayRole && index.isValid() && index.row() < int(_owner->_rows.size()))
            return _owner->_rows[size_t(index.row())].title;
        return {};
    }
    // A full reset, because rebuild makes all rows anew and works out no single insertions or
    // removals.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    SummaryAdminCheckTree *_owner;
};

class SummaryAdminCheckTree::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(SummaryAdminCheckTree *owner) : QStyledItemDelegate(owner), _owner(owner) {}
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The height depends on theme and font but not on the index, which setUniformItemSizes
        // relies on: the view may measure one row and use that size for all.
        return {100, std::max(int(orvantaTheme(_owner).treeExpanderSize), QFontMetrics(orvantaFont(OrvantaTextStyle::bodySmall)).height() + 2)};
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Row &row = _owner->_rows[size_t(index.row())];
        const OrvantaThemeExtension ext = orvantaTheme(_owner);
        const QRect r = option.rect;
        // The horizontal layout from here to the box has to match partAt, or clicks would land on
        // a different part than the one drawn.
        const int inset = int(ext.treeBaseIndent + row.depth * ext.treeIndentStep);
        const int exp = int(ext.treeExpanderSize);
        const QRect expander(r.left() + inset, r.top() + (r.height() - exp) / 2, exp, exp);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // A leaf draws no expander, yet the space stays reserved, so the boxes of siblings line
        // up.
        if (row.hasChildren) {
            const QPointF c = QRectF(expander).center();
            QPainterPath path;
            if (row.expanded) {
                path.moveTo(c.x() - 5, c.y() - 2.4);
                path.lineTo(c.x() + 5, c.y() - 2.4);
                path.lineTo(c.x(), c.y() + 3.2);
                path.closeSubpath();
                p->setPen(Qt::NoPen);
                p->setBrush(OrvantaColors::onSurface);
            } else {
                // Collapsed is an open chevron pointing right, stroked and not filled; expanded is
                // the filled triangle above, pointing down.
                path.moveTo(c.x() - 1.8, c.y() - 4);
                path.lineTo(c.x() + 2.6, c.y());
                path.lineTo(c.x() - 1.8, c.y() + 4);
                p->setPen(QPen(OrvantaColors::onSurface, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p->setBrush(Qt::NoBrush);
            }
            p->drawPath(path);
        }
        // QRect::right() is left + width - 1, so the + 1 puts the box directly after the expander,
        // where partAt begins its box range.
        const QRect box(expander.right() + 1, r.top() + (r.height() - 22) / 2, 22, 22);
        OrvantaCompactCheckbox::paintBox(*p, box, row.box, true, _owner);
        p->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
        p->setPen(OrvantaColors::onSurface);
        // The width is held at 0 or more, since a deep row in a narrow view can push the box past
        // the right edge.
        const QRect title(box.right() + 5, r.top(), std::max(0, r.right() - box.right() - 5), r.height());
        p->drawText(title, Qt::AlignLeft | Qt::AlignVCenter, p->fontMetrics().elidedText(row.title, Qt::ElideRight, title.width()));
        p->restore();
    }

private:
    SummaryAdminCheckTree *_owner;
};

class SummaryAdminCheckTree::View : public QListView {
public:
    explicit View(SummaryAdminCheckTree *owner) : QListView(owner), _owner(owner)
    {
        setMouseTracking(true);
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::NoSelection);
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
        // The gap above the first row lies outside the viewport. Event positions and visualRect
        // both use viewport coordinates, so partAt needs no correction for it.
        setViewportMargins(0, 12, 0, 0);
    }

protected:
    // Which part of a row a point falls in: 1 expander, 2 box, 0 title.
    int partAt(const QPoint &pos, const Row **rowOut) const
    {
        const QModelIndex i = indexAt(pos);
        // No row under the point: -1 is returned and rowOut stays untouched, so callers may use
        // the row only after checking the part.
        if (!i.isValid())
            return -1;
        const Row &row = _owner->_rows[size_t(i.row())];
        *rowOut = &row;
        const OrvantaThemeExtension ext = orvantaTheme(_owner);
        const int left = visualRect(i).left() + int(ext.treeBaseIndent + row.depth * ext.treeIndentStep);
        const int exp = int(ext.treeExpanderSize);
        // Half-open ranges, so no pixel belongs to two parts. With left at 20 and an expander 18
        // wide, x from 20 to 37 is the expander and 38 to 59 the box; the indent and all the rest
        // count as title.
        if (pos.x() >= left && pos.x() < left + exp)
            return 1;
        if (pos.x() >= left + exp && pos.x() < left + exp + 22)
            return 2;
        return 0;
    }
    // Press and double click are swallowed, which keeps the list's own handling out. Gestures act
    // on release, and as the second click of a double click also ends in a release, a quick double
    // click on an expander toggles twice.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const Row *row = nullptr;
        const int part = e->button() == Qt::LeftButton ? partAt(e->position().toPoint(), &row) : -1;
        // Both calls take the id by value. toggleExpanded rebuilds _rows, and clickBox may lead
        // the owner to do so, so row must not be used after either call.
        if (part == 1 && row->hasChildren)
            _owner->toggleExpanded(row->id);
        else if (part == 2)
            _owner->clickBox(row->id);
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        const Row *row = nullptr;
        const int part = partAt(e->position().toPoint(), &row);
        viewport()->setCursor(part == 1 && row->hasChildren ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    bool viewportEvent(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            const Row *row = nullptr;
            if (partAt(help->pos(), &row) == 1 && row->hasChildren)
                QToolTip::showText(help->globalPos(), row->expanded ? QStringLiteral("Свернуть") : QStringLiteral("Развернуть"), viewport());
            else
                QToolTip::hideText();
            // Handled in either case, so the base class does not look for a tooltip of its own.
            return true;
        }
        return QListView::viewportEvent(event);
    }

private:
    SummaryAdminCheckTree *_owner;
};

SummaryAdminCheckTree::SummaryAdminCheckTree(QWidget *parent)
    : QWidget(parent), _header(new QLabel(this)), _stack(new QStackedWidget(this)), _empty(new QLabel(this)),
      _view(new View(this)), _model(new Model(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _header->setFixedHeight(30);
    _header->setContentsMargins(10, 0, 10, 0);
    _header->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
    _header->setObjectName(QStringLiteral("summaryAdminCheckTreeHeader"));
    _header->setStyleSheet(QStringLiteral("#summaryAdminCheckTreeHeader { background: %1; color: %2;"
                                          " border-top: 1px solid %3; border-bottom: 1px solid %3; }")
                               .arg(OrvantaColors::surface.name(), OrvantaColors::onSurface.name(), OrvantaColors::divider.name()));
    layout->addWidget(_header);
    _empty->setText(QStringLiteral("Нет данных административной структуры."));
    _empty->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
    _empty->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _empty->setContentsMargins(4, 12, 4, 0);
    _view->setModel(_model);
    _view->setItemDelegate(new Delegate(this));
    // Both pages must be in the stack, and the model set on the view, before rebuild chooses the
    // current page and resets the model.
    _stack->addWidget(_view);
    _stack->addWidget(_empty);
    layout->addWidget(_stack, 1);
    rebuild();
}

SummaryAdminCheckTree::~SummaryAdminCheckTree() = default;

void SummaryAdminCheckTree::setTitle(const QString &title)
{
    _header->setText(title);
}

QString SummaryAdminCheckTree::titleText() const
{
    return _header->text();
}

// Nodes that are still present keep their expanded state across a reload. Ticks are not pruned:
// ids absent from the new nodes stay in _selected until the owner replaces the set.
void SummaryAdminCheckTree::setNodes(const QList<OrganisationTreeNode> &nodes)
{
    _nodes = nodes;
    QSet<qint64> all;
    collectAll(_nodes, all);
    _expanded.intersect(all);
    rebuild();
}

void SummaryAdminCheckTree::setSelectedIds(const QSet<qint64> &ids)
{
    _selected = ids;
    rebuild();
}

void SummaryAdminCheckTree::setOnChanged(std::function<void(const QSet<qint64> &)> onChanged)
{
    _onChanged = std::move(onChanged);
}

QList<qint64> SummaryAdminCheckTree::subtreeIds(const OrganisationTreeNode &node)
{
    QList<qint64> out;
    QSet<qint64> seen;
    collectIds(node, out, seen);
    return out;
}

bool SummaryAdminCheckTree::showsEmptyText() const
{
    return _stack->currentWidget() == _empty;
}

// Depth first, parent before children; the first match wins. The pointer leads into _nodes and
// holds only until setNodes replaces them.
const OrganisationTreeNode *SummaryAdminCheckTree::find(qint64 id) const
{
    std::function<const OrganisationTreeNode *(const QList<OrganisationTreeNode> &)> walk =
        [&](const QList<OrganisationTreeNode> &nodes) -> const OrganisationTreeNode * {
        for (const OrganisationTreeNode &n : nodes) {
            if (n.id == id)
                return &n;
            if (const OrganisationTreeNode *f = walk(n.children))
                return f;
        }
        return nullptr;
    };
    return walk(_nodes);
}

// Finds visible rows only: a node under a collapsed parent gives null even though find would
// return it. The pointer is good until the next rebuild.
const SummaryAdminCheckTree::Row *SummaryAdminCheckTree::rowFor(qint64 id) const
{
    for (const Row &r : _rows)
        if (r.id == id)
            return &r;
    return nullptr;
}

void SummaryAdminCheckTree::rebuild()
{
    _rows.clear();
    // Selected count per subtree, computed bottom-up once per build.
    std::function<std::pair<int, int>(const OrganisationTreeNode &, int, bool)> walk =
        [&](const OrganisationTreeNode &node, int depth, bool visible) -> std::pair<int, int> {
        // The index is kept and not a reference, because the rows of the children pushed further
        // down can make the vector reallocate.
        const size_t at = _rows.size();
        if (visible) {
            Row row;
            row.id = node.id;
            row.title = node.title;
            row.depth = depth;
            row.hasChildren = !node.children.isEmpty();
            row.expanded = row.hasChildren && _expanded.contains(node.id);
            _rows.push_back(row);
        }
        // Hidden children are still walked, but with visible false they add no rows.
        const bool childrenVisible = visible && !node.children.isEmpty() && _expanded.contains(node.id);
        // Count over the subtree's distinct ids.
        QList<qint64> ids = subtreeIds(node);
        int checked = 0;
        for (qint64 id : ids)
            if (_selected.contains(id))
                ++checked;
        for (const OrganisationTreeNode &c : node.children)
            walk(c, depth + 1, childrenVisible);
        if (visible) {
            Row &row = _rows[at];
            // The node's own id counts too. For ids 1, 2, 3 with 2 and 3 ticked, 2 of 3 gives
            // mixed, although both children are ticked. The list is never empty, as it holds at
            // least the node itself.
            row.box = checked == 0 ? std::optional<bool>(false)
                : checked == int(ids.size()) ? std::optional<bool>(true) : std::nullopt;
        }
        return {checked, int(ids.size())};
    };
    for (const OrganisationTreeNode &n : _nodes)
        walk(n, 0, true);
    // The cast gives both branches a common type, as QLabel and View do not convert to each other.
    _stack->setCurrentWidget(_nodes.isEmpty() ? static_cast<QWidget *>(_empty) : _view);
    _model->reset();
}

// Unknown ids and leaves are ignored. Collapsing removes only this id, so expanded descendants
// show again as they were when the node is reopened.
void SummaryAdminCheckTree::toggleExpanded(qint64 id)
{
    const OrganisationTreeNode *n = find(id);
    if (!n || n->children.isEmpty())
        return;
    if (_expanded.contains(id))
        _expanded.remove(id);
    else
        _expanded.insert(id);
    rebuild();
}

// Works out the set the click would lead to, without touching _selected. With 2 and 9 ticked, a
// click on the mixed node holding 1, 2, 3 proposes just 9; once that is set back, the next click
// proposes 1, 2, 3, 9. Ids outside the subtree are carried over.
void SummaryAdminCheckTree::clickBox(qint64 id)
{
    const OrganisationTreeNode *n = find(id);
    if (!n)
        return;
    const QList<qint64> ids = subtreeIds(*n);
    int checked = 0;
    for (qint64 i : ids)
        if (_selected.contains(i))
            ++checked;
    // Only unticked proposes a tick; ticked and mixed both untick.
    const bool tick = checked == 0;
    QSet<qint64> next = _selected;
    for (qint64 i : ids) {
        if (tick)
            next.insert(i);
        else
            next.remove(i);
    }
    // next is a separate set, so the callback may call setSelectedIds at once, which overwrites
    // _selected and rebuilds the rows.
    if (_onChanged)
        _onChanged(next);
}
