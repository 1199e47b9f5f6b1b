#pragma once

#include "shared/presentation/master_detail/orvanta_master_detail_screen.h"

#include <memory>

class AppContext;
class MedicalTypeFormsPanel;
class MedicalTypesTreePanel;
class MedicalTypesViewModel;

// "Типы медицинских учреждений": the type tree on the left, the forms of the
// selected type on the right.
class MedicalTypesScreen : public OrvantaMasterDetailScreen {
    Q_OBJECT
public:
    // Takes the view model over (as a child) and binds to its states.
    MedicalTypesScreen(std::shared_ptr<const AppContext> context, MedicalTypesViewModel *viewModel,
                       QWidget *parent = nullptr);

    MedicalTypesViewModel *viewModel() const { return _viewModel; }
    MedicalTypesTreePanel *treePanel() const { return _treePanel; }
    MedicalTypeFormsPanel *formsPanel() const { return _formsPanel; }

private:
    void render();

    std::shared_ptr<const AppContext> _context;
    MedicalTypesViewModel *_viewModel;
    MedicalTypesTreePanel *_treePanel;
    MedicalTypeFormsPanel *_formsPanel;
};
