#pragma once

#include <QWidget>

#include <memory>

class AppContext;
class MedicalTypeFormsPanel;
class MedicalTypesTreePanel;
class MedicalTypesViewModel;
class OrvantaBreadcrumbBar;
class QLabel;
class QStackedWidget;
class QToolButton;

// "Типы медицинских учреждений": the type tree on the left, the forms of the
// selected type on the right.
class MedicalTypesScreen : public QWidget {
    Q_OBJECT
public:
    // Takes the view model over (as a child) and binds to its states.
    MedicalTypesScreen(std::shared_ptr<const AppContext> context, MedicalTypesViewModel *viewModel,
                       QWidget *parent = nullptr);

    MedicalTypesViewModel *viewModel() const { return _viewModel; }
    MedicalTypesTreePanel *treePanel() const { return _treePanel; }
    MedicalTypeFormsPanel *formsPanel() const { return _formsPanel; }
    QToolButton *refreshButton() const { return _refresh; }
    OrvantaBreadcrumbBar *breadcrumb() const { return _breadcrumb; }
    // "loading", "error" or "ready".
    QString bodyKind() const;
    QString errorText() const;

private:
    void render();

    std::shared_ptr<const AppContext> _context;
    MedicalTypesViewModel *_viewModel;
    OrvantaBreadcrumbBar *_breadcrumb;
    QToolButton *_refresh;
    QStackedWidget *_body;
    QLabel *_error;
    MedicalTypesTreePanel *_treePanel;
    MedicalTypeFormsPanel *_formsPanel;
};
