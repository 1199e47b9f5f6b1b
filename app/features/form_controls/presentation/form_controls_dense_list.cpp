/*
 * Paints controls as rows of a fixed height and turns mouse releases on them into the callbacks
 * supplied with the inputs. setInputs() swaps the whole set at once; the model, the delegate and
 * the view hold a pointer to the widget and read that one set, so there is no second copy to keep
 * in step. Painting and hit testing both go through offersReplace() and replaceButtonRect(), which
 * keeps the drawn button and its clickable area together. A changed editing row or reveal request
 * schedules a scroll for the next turn of the event loop.
 */
#include "features/form_controls/presentation/form_controls_dense_list.h"

#include "shared/presentation/font_scale.h"
#include <QAbstractListModel>
#include <QApplication>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
// The painted label and the width measured in replaceButtonRect() both use this text, so a longer
// wording also widens the clickable area.
const QString kReplaceText = QStringLiteral("Заменить комментарий");
} // namespace

class FormControlsDenseListModel : public QAbstractListModel {
public:
    explicit FormControlsDenseListModel(FormControlsDenseList *owner) : QAbstractListModel(owner), _owner(owner) {}
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_owner->inputs().controls.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole)
            return FormControlsDenseList::rowText(_owner->inputs().controls[index.row()]);
        return {};
    }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    void refresh()
    {
        // An empty list has no first or last index to announce.
        if (rowCount() > 0)
            emit dataChanged(this->index(0), this->index(rowCount() - 1));
    }

private:
    FormControlsDenseList *_owner;
};

namespace {

class DenseRowDelegate : public QStyledItemDelegate {
public:
    explicit DenseRowDelegate(FormControlsDenseList *owner) : QStyledItemDelegate(owner), _owner(owner) {}

    // The height must stay the same for every row: the view is set to uniform item sizes, and
    // scheduleEnsureIndexVisible() computes its target as index times kRowHeight.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {200, FormControlsDenseList::kRowHeight};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto &in = _owner->inputs();
        const ControlRecord &c = in.controls[index.row()];
        const QRect r = option.rect;
        p->save();
        // A record without an id is not saved yet and cannot be marked.
        const bool marked = c.id && in.markedIds.contains(*c.id);
        const bool editing = in.editingIndex == index.row();
        if (marked) {
            QColor tint = option.palette.color(QPalette::Highlight);
            tint.setAlphaF(0.12);
            p->fillRect(r, tint);
        }
        p->fillRect(QRect(r.left(), r.top(), 4, r.height()),
                    FormControlsDenseList::originColor(c.origin, in.showAiOrigin));
        QRect text = r.adjusted(10, 2, -6, -2);
        // The label is drawn before the scaled font is set below, because its rectangle is
        // measured with the row's unscaled metrics. The comment then gives up the button's width
        // plus a gap of 6 pixels.
        if (_owner->offersReplace(index.row())) {
            const QRect button = FormControlsDenseList::replaceButtonRect(r, option.fontMetrics);
            p->setPen(option.palette.color(QPalette::Link));
            p->drawText(button, Qt::AlignCenter, kReplaceText);
            text.setRight(button.left() - 6);
        }
        QFont f = option.font;
        f = scaledFont(f, 0.92);
        f.setBold(editing);
        p->setFont(f);
        p->setPen(option.palette.color(QPalette::Text));
        const QFontMetrics fm(f);
        // Two lines at most, the second cut with an ellipsis.
        const QString all = index.data().toString();
        QStringList lines;
        QString rest = all;
        // Each pass finds the longest prefix that fits. The first line breaks at the last space
        // inside that prefix, or in mid-word when there is none. With "aaa bbb ccc" and room for 6
        // characters, the prefix is "aaa bb", the cut falls at 3, and "bbb ccc" is left for the
        // second line.
        while (!rest.isEmpty() && lines.size() < 2) {
            int fit = 0;
            while (fit < rest.size() && fm.horizontalAdvance(rest.left(fit + 1)) <= text.width())
                ++fit;
            // Even when no character fits, one is taken, so that the remaining text shrinks on
            // each pass.
            if (fit == 0)
                fit = 1;
            if (lines.size() == 1 || fit >= rest.size()) {
                lines.append(fm.elidedText(rest, Qt::ElideRight, text.width()));
                break;
            }
            const int space = rest.left(fit).lastIndexOf(QLatin1Char(' '));
            const int cut = space > 0 ? space : fit;
            lines.append(rest.left(cut));
            rest = rest.mid(cut).trimmed();
        }
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, lines.join(QLatin1Char('\n')));
        p->setPen(option.palette.color(QPalette::Mid));
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->restore();
    }

private:
    FormControlsDenseList *_owner;
};

class DenseListView : public QListView {
public:
    explicit DenseListView(FormControlsDenseList *owner) : QListView(owner), _owner(owner) {}

protected:
    // The base handler is not called, so a press neither changes the current item nor starts a
    // drag. The click is decided on release.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const QModelIndex index = indexAt(event->position().toPoint());
        if (!index.isValid())
            return;
        const int row = index.row();
        // The button is tested before the row: a click on it leaves the range anchor alone and
        // ignores Ctrl and Shift.
        if (_owner->offersReplace(row)
            && FormControlsDenseList::replaceButtonRect(visualRect(index), fontMetrics())
                   .contains(event->position().toPoint())) {
            const auto &in = _owner->inputs();
            // offersReplace() has already established that this record has an id.
            const qint64 id = *in.controls[row].id;
            in.replaceComment(id, in.suggestedComments.value(id));
            return;
        }
        _owner->rowClicked(row, event->modifiers());
    }
    bool viewportEvent(QEvent *event) override
    {
        // The help position is in viewport coordinates, as visualRect() is. Both branches consume
        // the event, so only the button has a tooltip, showing the comment that would be put in.
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            const QModelIndex index = indexAt(help->pos());
            if (index.isValid() && _owner->offersReplace(index.row())
                && FormControlsDenseList::replaceButtonRect(visualRect(index), fontMetrics()).contains(help->pos())) {
                const auto &in = _owner->inputs();
                QToolTip::showText(help->globalPos(), in.suggestedComments.value(*in.controls[index.row()].id), this);
                return true;
            }
            QToolTip::hideText();
            return true;
        }
        return QListView::viewportEvent(event);
    }

private:
    FormControlsDenseList *_owner;
};

} // namespace

FormControlsDenseList::FormControlsDenseList(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _view = new DenseListView(this);
    _model = new FormControlsDenseListModel(this);
    _view->setModel(_model);
    _view->setItemDelegate(new DenseRowDelegate(this));
    _view->setUniformItemSizes(true);
    // Pixel scrolling makes the scroll bar value a pixel offset, which the scroll target in
    // scheduleEnsureIndexVisible() relies on.
    _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->setSelectionMode(QAbstractItemView::NoSelection);
    _view->setFrameShape(QFrame::StyledPanel);
    _view->setStyleSheet(QStringLiteral("QListView { background: white; }"));
    layout->addWidget(_view);
}

FormControlsDenseList::~FormControlsDenseList() = default;

// While showAiOrigin is off, the ai origin has the same grey as main and cannot be told from it.
QColor FormControlsDenseList::originColor(FormControlOrigin origin, bool showAiOrigin)
{
    switch (origin) {
    case FormControlOrigin::msk: return QColor(0x1F6BB5);
    case FormControlOrigin::ai: return showAiOrigin ? QColor(0x8E44AD) : QColor(0x808080);
    case FormControlOrigin::user: return QColor(0x2E8B57);
    case FormControlOrigin::main: break;
    }
    return QColor(0x808080);
}

QString FormControlsDenseList::rowText(const ControlRecord &record)
{
    if (record.comment.isEmpty())
        return record.id ? QStringLiteral("(без описания)") : QStringLiteral("Новый контроль");
    return record.comment;
}

// Needs a row in range, a replace command, a saved record and a suggestion under its id. Callers
// rely on this to dereference the id and to call the command without further tests.
bool FormControlsDenseList::offersReplace(int row) const
{
    if (row < 0 || row >= _inputs.controls.size() || !_inputs.replaceComment)
        return false;
    const auto id = _inputs.controls[row].id;
    return id && _inputs.suggestedComments.contains(*id);
}

// The button sits at the right end of the row, inset by 4 pixels above and below. For a row 400
// wide and 36 high starting at 0,0 with a label 120 wide, the width is 132, the left edge 399 -
// 132 - 4 = 263 and the height 28.
QRect FormControlsDenseList::replaceButtonRect(const QRect &row, const QFontMetrics &metrics)
{
    const int width = metrics.horizontalAdvance(kReplaceText) + 12;
    return QRect(row.right() - width - 4, row.top() + 4, width, row.height() - 8);
}

void FormControlsDenseList::setInputs(Inputs inputs)
{
    // Must be compared before the new inputs are moved over the old ones.
    const bool sameRows = inputs.controls.size() == _inputs.controls.size();
    _inputs = std::move(inputs);
    const int count = int(_inputs.controls.size());
    // New content re-seeds the anchor, limited to the existing rows: seed 7 with 5 rows gives 4.
    // Within the same epoch the anchor of the last click stays. The empty list is handled apart
    // because std::clamp needs an upper bound not below the lower one.
    if (_first || _inputs.contentEpoch != _lastEpoch)
        _anchorIndex = count == 0 ? 0 : std::clamp(_inputs.anchorSeed, 0, count - 1);
    // With an equal row count the rows are only read again, which keeps the scroll position.
    if (sameRows)
        _model->refresh();
    else
        _model->reset();
    // The first update never scrolls. Afterwards a changed revealRequest brings the same editing
    // row back into view even though its index did not change. This must be worked out before the
    // last values are overwritten below.
    const bool scroll = !_first && (_inputs.editingIndex != _lastEditing || _inputs.revealRequest != _lastReveal);
    _first = false;
    _lastEpoch = _inputs.contentEpoch;
    _lastEditing = _inputs.editingIndex;
    _lastReveal = _inputs.revealRequest;
    _view->viewport()->update();
    if (scroll && _inputs.editingIndex && *_inputs.editingIndex >= 0 && *_inputs.editingIndex < count)
        scheduleEnsureIndexVisible(*_inputs.editingIndex);
}

// Shift is tested first, so Ctrl with Shift is still a range. A range click leaves the anchor in
// place: after a plain click on 3, Shift clicks on 7 and then 1 report (7, 3) and (1, 3).
void FormControlsDenseList::rowClicked(int index, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ShiftModifier) {
        if (_inputs.rangeClick)
            _inputs.rangeClick(index, _anchorIndex);
        return;
    }
    _anchorIndex = index;
    if (modifiers & Qt::ControlModifier) {
        if (_inputs.toggleClick)
            _inputs.toggleClick(index);
        return;
    }
    if (_inputs.plainClick)
        _inputs.plainClick(index);
}

bool FormControlsDenseList::isEditingRowIntersectingViewport() const
{
    if (!_inputs.editingIndex || *_inputs.editingIndex < 0 || *_inputs.editingIndex >= _inputs.controls.size())
        return false;
    const QRect row = _view->visualRect(_model->index(*_inputs.editingIndex));
    if (!row.isValid())
        return false;
    const int height = _view->viewport()->height();
    // bottom() is the last pixel inside the row, hence the + 1. A row of 36 pixels with its top at
    // -36 gives 0 and counts as hidden; at -35 it gives 1 and counts as visible.
    return row.bottom() + 1 > 0.5 && row.top() < height - 0.5;
}

void FormControlsDenseList::scheduleEnsureIndexVisible(int index)
{
    QPointer<FormControlsDenseList> self(this);
    // Runs after setInputs() has returned and does nothing if the editing row is in view by then.
    QTimer::singleShot(0, this, [self, index] {
        if (!self || self->isEditingRowIntersectingViewport())
            return;
        QScrollBar *bar = self->_view->verticalScrollBar();
        const int viewport = self->_view->viewport()->height();
        // Places the row a quarter of the way down the view: index 20 in a view of 400 pixels
        // gives 720 - 100 = 620. Index 1 would give -64 and is held at 0.
        const int target = std::clamp(int(index * kRowHeight - viewport * 0.25), 0, bar->maximum());
        if (std::abs(bar->value() - target) <= 2)
            return;
        // No start value is set, so the movement begins at the bar's current position.
        auto *animation = new QPropertyAnimation(bar, "value", self);
        animation->setDuration(180);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setEndValue(target);
        // If the editing row is still out of view when the movement ends, the view jumps to the
        // requested index directly.
        QObject::connect(animation, &QPropertyAnimation::finished, self, [self, index] {
            if (!self || self->isEditingRowIntersectingViewport())
                return;
            self->_view->scrollTo(self->_model->index(index), QAbstractItemView::PositionAtTop);
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
