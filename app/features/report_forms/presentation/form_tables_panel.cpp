/*
 * Shows the tables of one form as a list with a menu row and a context menu, and turns user input
 * into calls on FormTablesActions. setData is the single entry for new contents: it sorts the
 * tables, refreshes the list and its selection, then rebuilds the menu. Items carry no ids of
 * their own, so list row i must stand for _tables[i], and the click, double-click and context-menu
 * handlers rely on that. _selected changes only when the owner calls setData again.
 */
#include "features/report_forms/presentation/form_tables_panel.h"

#include "shared/presentation/font_scale.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

FormTablesPanel::FormTablesPanel(FormTablesActions actions, QWidget *parent) : QWidget(parent), _actions(std::move(actions))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget(this);
    outer->addWidget(_pages);
    _hint = new QLabel(QStringLiteral("Выберите форму в списке слева"), _pages);
    _hint->setAlignment(Qt::AlignCenter);
    _pages->addWidget(_hint);

    auto *page = new QWidget(_pages);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    _heading = new QLabel(page);
    QFont f = _heading->font();
    f.setBold(true);
    f = scaledFont(f, 1.15);
    _heading->setFont(f);
    layout->addWidget(_heading);
    _menu = new OrvantaMenuBarRow(page);
    layout->addWidget(_menu);
    _body = new QStackedWidget(page);
    _list = new QListWidget(_body);
    _empty = new QLabel(QStringLiteral("У этой формы нет таблиц."), _body);
    _empty->setAlignment(Qt::AlignCenter);
    _body->addWidget(_list);
    _body->addWidget(_empty);
    layout->addWidget(_body, 1);
    _pages->addWidget(page);

    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = _list->row(item);
        if (row >= 0 && row < _tables.size() && _actions.select)
            _actions.select(_tables[row].id);
    });
    // Mouse events of a list go to its viewport, not to the list widget, so the filter sits there.
    _list->viewport()->installEventFilter(this);
    _list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = _list->indexAt(pos);
        if (!index.isValid())
            return;
        QMenu *menu = contextMenuFor(index.row(), this);
        // popup returns at once, so the menu lives on the heap and deletes itself when closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(_list->viewport()->mapToGlobal(pos));
    });
}

void FormTablesPanel::setData(std::optional<qint64> formId, const std::optional<QString> &formName,
                              const QList<FormTableRecord> &tables, std::optional<qint64> selectedTableId)
{
    if (!formId) {
        // With no form, the hint page covers the list, which keeps its old rows until the next
        // form arrives.
        _tables.clear();
        _pages->setCurrentWidget(_hint);
        return;
    }
    _pages->setCurrentIndex(1);
    _heading->setText(QStringLiteral("Таблицы формы %1").arg(formName.value_or(QString())));
    _tables = tables;
    // Names compare by character code, so T10 comes before T2; equal names keep the order they
    // came in.
    std::stable_sort(_tables.begin(), _tables.end(),
                     [](const FormTableRecord &a, const FormTableRecord &b) { return a.tableName < b.tableName; });
    _selected = selectedTableId;
    QStringList texts;
    for (const FormTableRecord &t : _tables)
        texts.append(QStringLiteral("%1 - %2").arg(t.tableName, t.title));
    // The same rows keep their items: only the selection follows.
    bool same = _list->count() == texts.size();
    // A differing count makes same false up front, so item(i) is never asked for a missing row: 3
    // items against 4 texts skips the loop and rebuilds.
    for (int i = 0; same && i < texts.size(); ++i)
        same = _list->item(i)->text() == texts[i];
    if (!same) {
        _list->clear();
        _list->addItems(texts);
    }
    for (int i = 0; i < _tables.size(); ++i)
        _list->item(i)->setSelected(_selected == _tables[i].id);
    _body->setCurrentWidget(_tables.isEmpty() ? static_cast<QWidget *>(_empty) : _list);
    rebuildMenu();
}

bool FormTablesPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _list->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = _list->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid() && index.row() < _tables.size()) {
            if (_actions.edit)
                _actions.edit(_tables[index.row()].id);
            // Returning true keeps the view from handling this double click as well; other buttons
            // and empty space go on to it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FormTablesPanel::rebuildMenu()
{
    // An id that is not among the shown tables counts as no selection. The 0 put into id for an
    // empty _selected then goes with has being false.
    const bool has = std::any_of(_tables.begin(), _tables.end(), [this](const FormTableRecord &t) { return _selected == t.id; });
    const qint64 id = _selected.value_or(0);
    _menu->setContent(
        {},
        {OrvantaMenuEntry::item(QStringLiteral("Добавить"), QStringLiteral("tables_add"), [this] { if (_actions.add) _actions.add(); }),
         OrvantaMenuEntry::item(QStringLiteral("Корректировать"), QStringLiteral("tables_edit"),
                                [this, id] { if (_actions.edit) _actions.edit(id); }, has),
         OrvantaMenuEntry::item(QStringLiteral("Удалить"), QStringLiteral("tables_delete"),
                                [this, id] { if (_actions.remove) _actions.remove(id); }, has)},
        {});
}

QMenu *FormTablesPanel::contextMenuFor(int row, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    if (row < 0 || row >= _tables.size())
        return menu;
    // The id is captured rather than the row, because the rows may be reordered while the menu is
    // open.
    const qint64 id = _tables[row].id;
    menu->addAction(QStringLiteral("Корректировать"), this, [this, id] { if (_actions.edit) _actions.edit(id); });
    menu->addAction(QStringLiteral("Удалить"), this, [this, id] { if (_actions.remove) _actions.remove(id); });
    return menu;
}
