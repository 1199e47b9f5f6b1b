#pragma once

#include "shared/presentation/master_detail/orvanta_master_detail_screen.h"

#include <memory>

class AdministrationEditForm;
class AdministrationTreePanel;
class AdministrationViewModel;
class AppContext;

// "Административная структура территории": the tree on the left, the
// selected node's form on the right.
class AdministrationScreen : public OrvantaMasterDetailScreen {
    Q_OBJECT
public:
    // Takes the view model over (as a child) and binds to its states.
    AdministrationScreen(std::shared_ptr<const AppContext> context, AdministrationViewModel *viewModel,
                         QWidget *parent = nullptr);

    AdministrationViewModel *viewModel() const { return _viewModel; }
    AdministrationTreePanel *treePanel() const { return _treePanel; }
    AdministrationEditForm *editForm() const { return _editForm; }

private:
    void render();

    std::shared_ptr<const AppContext> _context;
    AdministrationViewModel *_viewModel;
    AdministrationTreePanel *_treePanel;
    AdministrationEditForm *_editForm;
    bool _refillForm = true;
};
