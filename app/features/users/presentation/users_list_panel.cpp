/*
 * Shows the users as a clickable list with buttons to add and delete. Clicks go to the view model
 * and change nothing here by themselves; the list changes only through setState, which rebuilds
 * every row from the given state. Each user's row carries the id that a click passes on, so rows
 * need not match positions in the state.
 */
#include "features/users/presentation/users_list_panel.h"

#include "core/theme/presentation/app_theme.h"
#include "features/users/presentation/users_view_model.h"
#include "shared/presentation/notice/orvanta_notice.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Item data holding the user's id; the row of a new draft has none.
constexpr int kUserIdRole = Qt::UserRole + 1;

} // namespace

UsersListPanel::UsersListPanel(UsersViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel), _add(new QPushButton(QStringLiteral("Добавить"))),
      _delete(new QPushButton(QStringLiteral("Удалить"))), _stack(new QStackedWidget), _list(new QListWidget)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(_add);
    buttons->addWidget(_delete);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(OrvantaColors::divider.name()));
    layout->addWidget(divider);
    auto *empty = new QLabel(QStringLiteral("Нет учётных записей"));
    empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty->setContentsMargins(0, 16, 0, 0);
    // Page 0 is the empty text and page 1 the list, as showsEmptyText and setState expect.
    _stack->addWidget(empty);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setSpacing(1);
    _stack->addWidget(_list);
    layout->addWidget(_stack, 1);

    connect(_add, &QPushButton::clicked, this, [this]() { _viewModel->startNewDraft(); });
    connect(_delete, &QPushButton::clicked, this, [this]() {
        // The panel may be gone when the deletion answers, so the notice is shown only if it still
        // exists.
        QPointer<UsersListPanel> guard(this);
        _viewModel->deleteSelected([guard](const std::optional<QString> &error) {
            if (guard && error)
                OrvantaNotice::show(guard, *error);
        });
    });
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (_updating || !item)
            return;
        const QVariant id = item->data(kUserIdRole);
        // The draft row has no id, so a click on it selects nothing.
        if (id.isValid())
            _viewModel->selectExisting(id.toLongLong());
    });
}

bool UsersListPanel::showsEmptyText() const
{
    return _stack->currentIndex() == 0;
}

// Sends the list's own click signal, so the row takes the same path as a mouse click. A row out of
// range yields no item and is ignored.
void UsersListPanel::clickRow(int row)
{
    if (QListWidgetItem *item = _list->item(row))
        emit _list->itemClicked(item);
}

void UsersListPanel::setState(const UsersReady &state)
{
    // Clicks are ignored until the rows are complete; both ways out of this method must reset the
    // flag.
    _updating = true;
    _delete->setEnabled(state.selectedUser() != nullptr);
    _list->clear();
    // With a draft the list is shown even if there are no users, since the draft needs its row.
    if (state.users.isEmpty() && !state.isNewDraft) {
        _stack->setCurrentIndex(0);
        _updating = false;
        return;
    }
    QListWidgetItem *current = nullptr;
    // The draft comes first and is the current row. With users anna and boris it takes row 0, and
    // they move to rows 1 and 2.
    if (state.isNewDraft) {
        auto *item = new QListWidgetItem(QStringLiteral("(новая запись)"), _list);
        QFont font = item->font();
        font.setItalic(true);
        item->setFont(font);
        current = item;
    }
    for (const AppUserRecord &user : state.users) {
        const QString role =
            user.userType == AppUserType::supervisor ? QStringLiteral("Управляющий") : QStringLiteral("Пользователь");
        auto *item = new QListWidgetItem(user.login + QStringLiteral("\n") + role, _list);
        item->setData(kUserIdRole, user.id);
        item->setToolTip(user.login);
        // While a draft is edited, no stored user is marked, even if selectedId still matches one.
        if (!state.isNewDraft && state.selectedId == user.id)
            current = item;
    }
    if (current) {
        _list->setCurrentItem(current);
        current->setSelected(true);
    } else {
        _list->clearSelection();
    }
    _stack->setCurrentIndex(1);
    _updating = false;
}
