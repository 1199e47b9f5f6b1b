#include "shared/presentation/dropdown/orvanta_compact_value_menu.h"

#include "core/theme/presentation/app_theme.h"

#include <QKeyEvent>
#include <QListView>
#include <QPropertyAnimation>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

class MenuRowDelegate : public QStyledItemDelegate {
public:
    MenuRowDelegate(OrvantaCompactValueMenu *menu, const OrvantaThemeExtension &ext)
        : QStyledItemDelegate(menu), _menu(menu), _ext(ext)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {100, int(_ext.menuItemHeight)};
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.row() == _menu->highlighted())
            p->fillRect(option.rect, OrvantaColors::hover);
        p->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
        p->setPen(OrvantaColors::onSurface);
        const QRect text = option.rect.marginsRemoved(_ext.menuItemPadding);
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    }

private:
    OrvantaCompactValueMenu *_menu;
    OrvantaThemeExtension _ext;
};

} // namespace

QRect OrvantaCompactValueMenu::placement(const QRect &field, const QSize &window, int itemCount, int itemHeight)
{
    const int maxW = std::max(0, window.width() - 2 * kMargin);
    const int maxH = std::max(0, window.height() - 2 * kMargin);
    const int width = std::min(field.width(), maxW);
    const int height = std::min({itemCount * itemHeight, window.height() / 2, maxH});
    int left = field.left();
    int top = field.top();
    if (left + width > window.width() - kMargin)
        left = window.width() - kMargin - width;
    if (left < kMargin)
        left = kMargin;
    if (top + height > window.height() - kMargin) {
        // Opens upwards, ending at the field's top edge.
        top = field.top() - height;
        if (top < kMargin)
            top = kMargin;
    }
    return QRect(left, top, width, height);
}

OrvantaCompactValueMenu::OrvantaCompactValueMenu(QWidget *field, const QStringList &labels, int currentIndex,
                                                 std::function<void(int)> onChosen)
    : QFrame(field->window(), Qt::Popup | Qt::FramelessWindowHint), _field(field), _list(new QListView(this)),
      _model(new QStringListModel(labels, this)), _onChosen(std::move(onChosen))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("orvantaCompactValueMenu"));
    setStyleSheet(QStringLiteral("#orvantaCompactValueMenu { background: %1; border: 1px solid %2; }"
                                 "QListView { background: %1; border: none; }")
                      .arg(OrvantaColors::surface.name(), OrvantaColors::divider.name()));
    const OrvantaThemeExtension ext = orvantaTheme(field);
    _rowHeight = int(ext.menuItemHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_list);
    _list->setModel(_model);
    _list->setItemDelegate(new MenuRowDelegate(this, ext));
    _list->setUniformItemSizes(true);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setMouseTracking(false);
    _list->installEventFilter(this);
    _list->viewport()->installEventFilter(this);
    connect(_list, &QListView::clicked, this, [this](const QModelIndex &i) { choose(i.row()); });
    _highlighted = std::clamp(currentIndex, 0, std::max(0, int(labels.size()) - 1));
}

OrvantaCompactValueMenu *OrvantaCompactValueMenu::open(QWidget *field, const QStringList &labels, int currentIndex,
                                                       std::function<void(int)> onChosen)
{
    if (!field || labels.isEmpty())
        return nullptr;
    auto *menu = new OrvantaCompactValueMenu(field, labels, currentIndex < 0 ? 0 : currentIndex, std::move(onChosen));
    QWidget *window = field->window();
    const QRect fieldInWindow(field->mapTo(window, QPoint(0, 0)), field->size());
    const QRect place = placement(fieldInWindow, window->size(), int(labels.size()), menu->_rowHeight);
    menu->setGeometry(QRect(window->mapToGlobal(place.topLeft()), place.size()));
    menu->setWindowOpacity(0.0);
    menu->show();
    auto *fade = new QPropertyAnimation(menu, "windowOpacity", menu);
    fade->setDuration(100);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    // First the row at the top, after the first frame centred, then focused.
    menu->_list->verticalScrollBar()->setValue(menu->_highlighted * menu->_rowHeight);
    QPointer<OrvantaCompactValueMenu> guard(menu);
    QTimer::singleShot(0, menu, [guard]() {
        if (!guard)
            return;
        guard->setHighlighted(guard->_highlighted, true);
        QTimer::singleShot(0, guard, [guard]() {
            if (guard)
                guard->_list->setFocus(Qt::PopupFocusReason);
        });
    });
    return menu;
}

int OrvantaCompactValueMenu::centredScrollFor(int row) const
{
    QScrollBar *bar = _list->verticalScrollBar();
    const int visible = _list->viewport()->height();
    const int target = row * _rowHeight + _rowHeight / 2 - visible / 2;
    return std::clamp(target, bar->minimum(), bar->maximum());
}

void OrvantaCompactValueMenu::setHighlighted(int row, bool centre)
{
    _highlighted = row;
    _list->setCurrentIndex(_model->index(row, 0));
    if (centre)
        _list->verticalScrollBar()->setValue(centredScrollFor(row));
    _list->viewport()->update();
}

void OrvantaCompactValueMenu::moveHighlight(int delta)
{
    const int n = _model->rowCount();
    if (n <= 0)
        return;
    setHighlighted(((_highlighted + delta) % n + n) % n, true);
}

void OrvantaCompactValueMenu::chooseHighlighted()
{
    choose(_highlighted);
}

void OrvantaCompactValueMenu::choose(int row)
{
    if (_done || row < 0 || row >= _model->rowCount())
        return;
    _done = true;
    auto onChosen = _onChosen;
    QPointer<QWidget> field = _field;
    close();
    if (onChosen && field && field->isVisible())
        onChosen(row);
}

bool OrvantaCompactValueMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Down:
            moveHighlight(1);
            return true;
        case Qt::Key_Up:
            moveHighlight(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            chooseHighlighted();
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}
