/*
 * Binds the view model to the two panes: a state change leads to render, which hands the same
 * ready state to the tree and the forms panel. User actions travel the other way, from the panels
 * straight to the view model.
 */
#include "features/medical_types/presentation/medical_types_screen.h"

#include "core/router/orvanta_router.h"
#include "features/medical_types/presentation/medical_type_forms_panel.h"
#include "features/medical_types/presentation/medical_types_tree_panel.h"
#include "features/medical_types/presentation/medical_types_view_model.h"
#include "shared/app/app_context.h"

// The base class is initialized before the members, so the lambda copies `context` before it is
// moved into _context.
MedicalTypesScreen::MedicalTypesScreen(std::shared_ptr<const AppContext> context, MedicalTypesViewModel *viewModel,
                                       QWidget *parent)
    : OrvantaMasterDetailScreen(QStringLiteral("Типы медицинских учреждений"),
                                [context] { return context ? context->router() : nullptr; }, parent),
      _context(std::move(context)), _viewModel(viewModel), _treePanel(new MedicalTypesTreePanel(viewModel)),
      _formsPanel(new MedicalTypeFormsPanel(viewModel))
{
    _viewModel->setParent(this);
    onRefresh([this] { _viewModel->load(); });
    setPanes(_treePanel, _formsPanel);

    connect(_viewModel, &MedicalTypesViewModel::stateChanged, this, &MedicalTypesScreen::render);
    connect(_viewModel, &MedicalTypesViewModel::operationFailed, this, &MedicalTypesScreen::showOperationFailure);
    // Draws the state the view model already has, for which no signal will come.
    render();
}

void MedicalTypesScreen::render()
{
    const auto *ready = readyOrShowOthers<MedicalTypesReady, MedicalTypesError>(_viewModel->state());
    if (!ready)
        return;
    // Both panes are filled before showReady brings them up.
    _treePanel->setTree(ready->tree, ready->selectedTypeId);
    _formsPanel->setState(*ready);
    showReady();
}
