/*
 * Binds the view model to the two panes: each state change runs render, which feeds the tree panel
 * and then the form from the same ready state. Edits travel back through the save callback, and
 * the reload after a save comes round to render again.
 */
#include "features/administration/presentation/administration_screen.h"

#include "core/router/orvanta_router.h"
#include "features/administration/presentation/administration_edit_form.h"
#include "features/administration/presentation/administration_tree_panel.h"
#include "features/administration/presentation/administration_view_model.h"
#include "shared/app/app_context.h"

AdministrationScreen::AdministrationScreen(std::shared_ptr<const AppContext> context,
                                           AdministrationViewModel *viewModel, QWidget *parent)
    : OrvantaMasterDetailScreen(QStringLiteral("Административная структура территории"),
                                [context] { return context ? context->router() : nullptr; }, parent),
      _context(std::move(context)), _viewModel(viewModel), _treePanel(new AdministrationTreePanel(viewModel)),
      _editForm(new AdministrationEditForm)
{
    _viewModel->setParent(this);
    onRefresh([this] {
        const AdministrationReady *ready = _viewModel->ready();
        _viewModel->load(ready ? ready->selectedId : std::nullopt);
    });
    setPanes(_treePanel, _editForm);

    _editForm->setSaveCallback(
        [this](const AdministrationRecord &record, auto done) { _viewModel->save(record, done); });
    connect(_viewModel, &AdministrationViewModel::stateChanged, this, &AdministrationScreen::render);
    connect(_viewModel, &AdministrationViewModel::operationFailed, this,
            &AdministrationScreen::showOperationFailure);
    // No signal has come yet for the state the view model already holds, so it is drawn here.
    render();
}

void AdministrationScreen::render()
{
    const auto *ready = readyOrShowOthers<AdministrationReady, AdministrationError>(_viewModel->state());
    if (!ready) {
        // Passing through a state that isn't ready means a reload, so the next ready state must
        // replace the typed values even for the same node. A mere selection goes from ready to
        // ready and leaves the flag false.
        _refillForm = true;
        return;
    }
    _treePanel->setTree(ready->tree, ready->selectedId);
    // The pointer leads into the view model's state and is used just within this call; the form
    // gets a copy of the record.
    const AdministrationTreeNode *node =
        ready->selectedId ? findAdministrationNode(ready->tree, *ready->selectedId) : nullptr;
    _editForm->setInputs(node ? std::optional<AdministrationRecord>(node->record) : std::nullopt,
                         node && node->children.isEmpty(), ready->medicalTypeOptions, _refillForm);
    _refillForm = false;
    showReady();
}
