/*
 * Shows the forms as a list that can be reordered by dragging, with a menu row and a context menu
 * that call back through FormsListActions. FormsListView notes where a press landed, lets a drag
 * start only from the handle and reports the drop through onReorder without moving anything.
 * FormsListPanel passes that on to its owner, and the new order appears when the owner calls
 * setForms. Row i of the list must match _forms[i], since items hold no id and formAt looks forms
 * up by row.
 */
#include "features/report_forms/presentation/forms_list_panel.h"

#include "shared/presentation/font_scale.h"
#include "core/utils/record_order.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"

#include <QDrag>
#include <QDropEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Draws the drag handle as six grey dots, two columns of three, on a transparent 16 by 16 pixmap.
// The rows are centred at 3.5, 7.5 and 11.5, four pixels apart.
QIcon handleIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x90, 0x90, 0x90));
    p.setPen(Qt::NoPen);
    for (int x : {5, 10})
        for (int y : {3, 7, 11})
            p.drawEllipse(QPointF(x, y + 0.5), 1.4, 1.4);
    return QIcon(pixmap);
}

} // namespace

FormsListView::FormsListView(QWidget *parent) : QListWidget(parent)
{
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
}

QRect FormsListView::handleRect(int row) const
{
    const QRect r = visualItemRect(item(row));
    // The handle is wider than its icon by 8 pixels: with 16-pixel icons it covers x 0 to 23 of a
    // row that starts at 0.
    return QRect(r.left(), r.top(), iconSize().width() + 8, r.height());
}

void FormsListView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Remembered until the next press, because startDrag and dropEvent come later and need to know
    // where the drag began. The base call still runs, so a press outside the handle selects the
    // row as usual.
    _pressedRow = index.isValid() ? index.row() : -1;
    _pressedOnHandle = _pressedRow >= 0 && handleRect(_pressedRow).contains(event->position().toPoint());
    QListWidget::mousePressEvent(event);
}

void FormsListView::startDrag(Qt::DropActions actions)
{
    // The base class calls this once the pointer has moved far enough; returning early means no
    // drag begins.
    if (!_pressedOnHandle)
        return;
    QListWidget::startDrag(actions);
}

void FormsListView::dropEvent(QDropEvent *event)
{
    // The list does not move the row itself: the owner reorders and the
    // new state redraws it.
    const QModelIndex target = indexAt(event->position().toPoint());
    // Dropping on empty space means the end of the list. Otherwise the drop goes before the target
    // row, or after it when the indicator is below: row 1 dropped under row 3 gives from 1, to 4,
    // still counting row 1 in its old place.
    int to = count();
    if (target.isValid()) {
        to = target.row();
        if (dropIndicatorPosition() == QAbstractItemView::BelowItem)
            ++to;
    }
    const int from = _pressedRow;
    // With a move action the view would delete the dragged row once the drag ends. Reporting
    // IgnoreAction prevents that and leaves the items to setForms.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (from >= 0 && onReorder)
        onReorder(from, to);
}

bool FormsListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && handleRect(index.row()).contains(help->pos()))
            QToolTip::showText(help->globalPos(), QStringLiteral("Перетащить для изменения порядка"), viewport());
        else
            QToolTip::hideText();
        // Tooltip events end here whether or not the pointer is on a handle, so an item's own
        // tooltip would not show.
        return true;
    }
    return QListWidget::viewportEvent(event);
}

FormsListPanel::FormsListPanel(FormsListActions actions, QWidget *parent) : QWidget(parent), _actions(std::move(actions))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *heading = new QLabel(QStringLiteral("Отчётные формы"), this);
    QFont f = heading->font();
    f.setBold(true);
    f = scaledFont(f, 1.15);
    heading->setFont(f);
    layout->addWidget(heading);
    _menu = new OrvantaMenuBarRow(this);
    layout->addWidget(_menu);
    _body = new QStackedWidget(this);
    _list = new FormsListView(_body);
    _empty = new QLabel(QStringLiteral("Список пуст. Нажмите «Добавить» для создания формы."), _body);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    _body->addWidget(_list);
    _body->addWidget(_empty);
    layout->addWidget(_body, 1);

    _list->onReorder = [this](int from, int to) {
        if (_actions.reorder)
            _actions.reorder(from, to);
    };
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (const auto f = formAt(_list->row(item)); f && _actions.select)
            _actions.select(f->id);
    });
    _list->viewport()->installEventFilter(this);
    _list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = _list->indexAt(pos);
        if (!index.isValid())
            return;
        QMenu *menu = contextMenuFor(index.row(), this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(_list->viewport()->mapToGlobal(pos));
    });
    // Fills the menu before the first setForms; with no forms yet, nothing is selected.
    rebuildMenu();
}

// setForms compares these strings to decide whether to rebuild, so anything that should show in a
// row must be part of the text. A calculated form F1 titled Balance reads "F1 - Balance
// (рассчитываемая)".
QString FormsListPanel::rowText(const FormRecord &form)
{
    return QStringLiteral("%1 - %2").arg(form.formName, form.title)
        + (form.calculated ? QStringLiteral(" (рассчитываемая)") : QString());
}

// Returns a copy, so callers may go on using it after a callback has led to setForms replacing
// _forms.
std::optional<FormRecord> FormsListPanel::formAt(int row) const
{
    if (row < 0 || row >= _forms.size())
        return std::nullopt;
    return _forms[row];
}

void FormsListPanel::setForms(const QList<FormRecord> &forms, std::optional<qint64> selectedFormId)
{
    _forms = forms;
    // This order gives the row numbers their meaning: the positions sent to reorder count along
    // it.
    std::stable_sort(_forms.begin(), _forms.end(), [](const FormRecord &a, const FormRecord &b) {
        return compareBySortThenId(a.sort, a.id, b.sort, b.id) < 0;
    });
    _selected = selectedFormId;
    // The same rows keep their items: only the selection follows.
    bool same = _list->count() == _forms.size();
    for (int i = 0; same && i < _forms.size(); ++i)
        same = _list->item(i)->text() == rowText(_forms[i]);
    if (!same) {
        _list->clear();
        // Built on first use, because a QPixmap needs a running QGuiApplication.
        static const QIcon handle = handleIcon();
        for (const FormRecord &f : _forms) {
            auto *item = new QListWidgetItem(handle, rowText(f), _list);
            // Without ItemIsDropEnabled a row cannot be dropped onto, only above or below, which
            // is what dropEvent expects.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
    for (int i = 0; i < _forms.size(); ++i)
        _list->item(i)->setSelected(_selected == _forms[i].id);
    _body->setCurrentWidget(_forms.isEmpty() ? static_cast<QWidget *>(_empty) : _list);
    rebuildMenu();
}

bool FormsListPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _list->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = _list->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid()) {
            if (const auto f = formAt(index.row()); f && _actions.edit)
                _actions.edit(f->id);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FormsListPanel::rebuildMenu()
{
    // The whole record is kept, not just the id, because the calculated flag decides whether the
    // formulas submenu exists. A selected id missing from _forms leaves this empty.
    std::optional<FormRecord> selected;
    for (const FormRecord &f : _forms)
        if (_selected == f.id)
            selected = f;
    const qint64 id = selected ? selected->id : 0;
    QList<OrvantaMenuEntry> entries{
        OrvantaMenuEntry::item(QStringLiteral("Добавить"), QStringLiteral("forms_add"), [this] { if (_actions.add) _actions.add(); }),
        OrvantaMenuEntry::item(QStringLiteral("Удалить"), QStringLiteral("forms_delete"),
                               [this, id] { if (_actions.remove) _actions.remove(id); }, selected.has_value()),
        OrvantaMenuEntry::item(QStringLiteral("Корректировать"), QStringLiteral("forms_edit"),
                               [this, id] { if (_actions.edit) _actions.edit(id); }, selected.has_value()),
        OrvantaMenuEntry::item(QStringLiteral("Импорт"), QStringLiteral("forms_import"),
                               [this] { if (_actions.import) _actions.import(); }),
        OrvantaMenuEntry::item(QStringLiteral("Экспорт"), QStringLiteral("forms_export"),
                               [this, id] { if (_actions.exportForm) _actions.exportForm(id); }, selected.has_value()),
    };
    if (selected && selected->calculated)
        entries.append(OrvantaMenuEntry::submenu(
            QStringLiteral("Формулы"), QStringLiteral("forms_formulas"),
            {OrvantaMenuEntry::item(QStringLiteral("Экспорт"), QStringLiteral("forms_export_formulas"),
                                    [this, id] { if (_actions.exportFormulas) _actions.exportFormulas(id); }),
             OrvantaMenuEntry::item(QStringLiteral("Импорт"), QStringLiteral("forms_import_formulas"),
                                    [this, id] { if (_actions.importFormulas) _actions.importFormulas(id); })}));
    _menu->setContent({}, entries, {});
}

QMenu *FormsListPanel::contextMenuFor(int row, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const auto form = formAt(row);
    // An unknown row gives an empty menu rather than null.
    if (!form)
        return menu;
    const qint64 id = form->id;
    menu->addAction(QStringLiteral("Корректировать"), this, [this, id] { if (_actions.edit) _actions.edit(id); });
    menu->addAction(QStringLiteral("Удалить"), this, [this, id] { if (_actions.remove) _actions.remove(id); });
    menu->addAction(QStringLiteral("Добавить"), this, [this] { if (_actions.add) _actions.add(); });
    menu->addAction(QStringLiteral("Экспорт"), this, [this, id] { if (_actions.exportForm) _actions.exportForm(id); });
    menu->addAction(QStringLiteral("Импорт"), this, [this] { if (_actions.import) _actions.import(); });
    if (form->calculated) {
        menu->addAction(QStringLiteral("Экспорт формул"), this,
                        [this, id] { if (_actions.exportFormulas) _actions.exportFormulas(id); });
        menu->addAction(QStringLiteral("Импорт формул"), this,
                        [this, id] { if (_actions.importFormulas) _actions.importFormulas(id); });
    }
    return menu;
}
