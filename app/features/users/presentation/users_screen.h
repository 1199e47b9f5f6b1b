#pragma once

#include <QWidget>

#include <memory>

class AppContext;
class OrvantaBreadcrumbBar;
class QLabel;
class QStackedWidget;
class QToolButton;
class UserEditForm;
class UsersListPanel;
class UsersViewModel;

// "Управление пользователями": the accounts on the left, the edit form of
// the selected or new account on the right.
class UsersScreen : public QWidget {
    Q_OBJECT
public:
    // Takes the view model over (as a child) and binds to its states.
    UsersScreen(std::shared_ptr<const AppContext> context, UsersViewModel *viewModel, QWidget *parent = nullptr);

    UsersViewModel *viewModel() const { return _viewModel; }
    UsersListPanel *listPanel() const { return _listPanel; }
    UserEditForm *editForm() const { return _editForm; }
    QToolButton *refreshButton() const { return _refresh; }
    OrvantaBreadcrumbBar *breadcrumb() const { return _breadcrumb; }
    // "loading", "error" or "ready".
    QString bodyKind() const;
    QString errorText() const;

private:
    void render();

    std::shared_ptr<const AppContext> _context;
    UsersViewModel *_viewModel;
    OrvantaBreadcrumbBar *_breadcrumb;
    QToolButton *_refresh;
    QStackedWidget *_body;
    QLabel *_error;
    UsersListPanel *_listPanel;
    UserEditForm *_editForm;
};
