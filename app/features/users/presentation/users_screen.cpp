/*
 * Draws both panes anew from the view model's state at each change signal, and sends the form's
 * saves and the refresh action back to the view model.
 */
#include "features/users/presentation/users_screen.h"

#include "core/router/orvanta_router.h"
#include "features/users/presentation/user_edit_form.h"
#include "features/users/presentation/users_list_panel.h"
#include "features/users/presentation/users_view_model.h"
#include "shared/app/app_context.h"

// The base class is built before the members, so its router lambda copies context before std::move
// empties it into _context.
UsersScreen::UsersScreen(std::shared_ptr<const AppContext> context, UsersViewModel *viewModel, QWidget *parent)
    : OrvantaMasterDetailScreen(QStringLiteral("Управление пользователями"),
                                [context] { return context ? context->router() : nullptr; }, parent),
      _context(std::move(context)), _viewModel(viewModel), _listPanel(new UsersListPanel(viewModel)),
      _editForm(new UserEditForm)
{
    _viewModel->setParent(this);
    // Loading replaces the ready state, so the selection and an open draft are passed along to
    // outlive it.
    onRefresh([this] {
        const UsersReady *ready = _viewModel->ready();
        _viewModel->load(ready ? ready->selectedId : std::nullopt, ready && ready->isNewDraft);
    });
    setPanes(_listPanel, _editForm);

    _editForm->setSaveOperation(
        [this](const AppUserDraft &draft, UserEditForm::Done done) { _viewModel->save(draft, done); });
    connect(_viewModel, &UsersViewModel::stateChanged, this, &UsersScreen::render);
    // The signal tells only of changes, so the state already there is drawn once here.
    render();
}

void UsersScreen::render()
{
    const auto *ready = readyOrShowOthers<UsersReady, UsersError>(_viewModel->state());
    if (!ready)
        return;
    _listPanel->setState(*ready);
    _editForm->setInputs(ready->selectedUser(), ready->isNewDraft, ready->draftNumber, ready->administrationTree,
                         ready->summaryReports);
    // The empty text takes an earlier note away once a supervisor is listed.
    _editForm->setSupervisorFirstNote(_viewModel->needsSupervisorFirst() ? UsersViewModel::kSupervisorFirst : QString());
    showReady();
}
