#pragma once

#include "shared/presentation/master_detail/orvanta_master_detail_screen.h"

#include <memory>

class AppContext;
class UserEditForm;
class UsersListPanel;
class UsersViewModel;

// "Управление пользователями": the accounts on the left, the edit form of
// the selected or new account on the right.
class UsersScreen : public OrvantaMasterDetailScreen {
    Q_OBJECT
public:
    // Takes the view model over (as a child) and binds to its states.
    UsersScreen(std::shared_ptr<const AppContext> context, UsersViewModel *viewModel, QWidget *parent = nullptr);

    UsersViewModel *viewModel() const { return _viewModel; }
    UsersListPanel *listPanel() const { return _listPanel; }
    UserEditForm *editForm() const { return _editForm; }

private:
    void render();

    std::shared_ptr<const AppContext> _context;
    UsersViewModel *_viewModel;
    UsersListPanel *_listPanel;
    UserEditForm *_editForm;
};
