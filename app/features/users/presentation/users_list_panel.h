#pragma once

#include "features/users/presentation/users_state.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class UsersViewModel;

// The accounts: "Добавить" and "Удалить" above the list of users, a row
// "(новая запись)" on top while a new user is edited.
class UsersListPanel : public QWidget {
    Q_OBJECT
public:
    explicit UsersListPanel(UsersViewModel *viewModel, QWidget *parent = nullptr);

    void setState(const UsersReady &state);

    QPushButton *addButton() const { return _add; }
    QPushButton *deleteButton() const { return _delete; }
    QListWidget *list() const { return _list; }
    bool showsEmptyText() const;
    // Clicks a row as the pointer does (0 is the first row).
    void clickRow(int row);

private:
    UsersViewModel *_viewModel;
    QPushButton *_add;
    QPushButton *_delete;
    QStackedWidget *_stack;
    QListWidget *_list;
    bool _updating = false;
};
