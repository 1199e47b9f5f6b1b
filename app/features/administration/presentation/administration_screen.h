#pragma once

#include <QWidget>

#include <memory>

class AdministrationEditForm;
class AdministrationTreePanel;
class AdministrationViewModel;
class AppContext;
class OrvantaBreadcrumbBar;
class QLabel;
class QStackedWidget;
class QToolButton;

// "Административная структура территории": the tree on the left, the
// selected node's form on the right. The panes stay alive across reloads
// (the progress indicator covers them meanwhile), so the tree keeps its
// expanded nodes and search text.
class AdministrationScreen : public QWidget {
    Q_OBJECT
public:
    // Takes the view model over (as a child) and binds to its states.
    AdministrationScreen(std::shared_ptr<const AppContext> context, AdministrationViewModel *viewModel,
                         QWidget *parent = nullptr);

    AdministrationViewModel *viewModel() const { return _viewModel; }
    AdministrationTreePanel *treePanel() const { return _treePanel; }
    AdministrationEditForm *editForm() const { return _editForm; }
    OrvantaBreadcrumbBar *breadcrumb() const { return _breadcrumb; }
    QToolButton *refreshButton() const { return _refresh; }
    // "loading", "error" or "ready".
    QString bodyKind() const;
    QString errorText() const;

private:
    void render();

    std::shared_ptr<const AppContext> _context;
    AdministrationViewModel *_viewModel;
    OrvantaBreadcrumbBar *_breadcrumb;
    QToolButton *_refresh;
    QStackedWidget *_body;
    QLabel *_error;
    AdministrationTreePanel *_treePanel;
    AdministrationEditForm *_editForm;
    bool _refillForm = true;
};
