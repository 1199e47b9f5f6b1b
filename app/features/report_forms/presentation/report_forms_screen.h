#pragma once

#include "features/report_forms/presentation/form_edit_dialog.h"
#include "features/report_forms/presentation/form_table_edit_dialog.h"
#include "features/report_forms/presentation/report_forms_view_model.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class FormTablesPanel;
class FormsListPanel;
class OrvantaBreadcrumbBar;
class QLabel;
class QStackedWidget;
class QToolButton;

// The dialogs the screen opens, replaceable so that tests answer them.
struct ReportFormsScreenDialogs {
    std::function<std::optional<QString>(QWidget *parent, const QString &title, const QString &extension)> openFile;
    std::function<std::optional<QString>(QWidget *parent, const QString &title, const QString &extension,
                                         const QString &proposedName)>
        saveFile;
    // Answers whether the second (emphasised) button was chosen.
    std::function<bool(QWidget *parent, const QString &title, const QString &text, const QString &no,
                       const QString &yes)>
        confirm;
    // hash: set when the dialog shows a form's structure hash; it is called
    // with the dialog once open, to hand the hash in when it arrives.
    std::function<std::optional<FormEditResult>(QWidget *parent, const std::optional<FormRecord> &form,
                                                std::function<void(FormEditDialog *)> hash)>
        editForm;
    std::function<std::optional<FormTableEditResult>(QWidget *parent, const std::optional<FormTableRecord> &table)>
        editTable;

    static ReportFormsScreenDialogs standard();
};

// "Отчётные формы": the forms on the left, the tables of the selected form
// on the right; import and export of structure and calculated-formulas files.
class ReportFormsScreen : public QWidget {
    Q_OBJECT
public:
    ReportFormsScreen(std::shared_ptr<const AppContext> context, std::shared_ptr<ReportFormsViewModel> viewModel,
                      ReportFormsScreenDialogs dialogs = ReportFormsScreenDialogs::standard(), QWidget *parent = nullptr);

    ReportFormsViewModel &viewModel() const { return *_viewModel; }
    FormsListPanel *formsPanel() const { return _forms; }
    FormTablesPanel *tablesPanel() const { return _tables; }
    QStackedWidget *pages() const { return _pages; }
    QLabel *errorLabel() const { return _error; }
    QToolButton *refreshButton() const { return _refresh; }
    std::optional<qint64> selectedTableId() const { return _selectedTableId; }

    // The actions of the menus, callable as a click calls them.
    void addForm();
    void editForm(qint64 formId);
    void deleteForm(qint64 formId);
    void addTable();
    void editTable(qint64 tableId);
    void deleteTable(qint64 tableId);
    void importForm();
    void exportForm(qint64 formId);
    void exportFormulas(qint64 formId);
    void importFormulas(qint64 formId);

signals:
    // An import, export or formulas action has ended (shown its notice).
    void actionFinished(const QString &notice);

private:
    void render();
    std::optional<FormRecord> form(qint64 id) const;
    std::optional<FormTableRecord> table(qint64 id) const;
    void notify(const QString &text);
    void fail(const QString &what, const QString &message);
    // The year and its directory of the active storage (none remotely or
    // without a session).
    std::pair<std::optional<int>, QString> yearAndDir() const;

    std::shared_ptr<const AppContext> _context;
    std::shared_ptr<ReportFormsViewModel> _viewModel;
    ReportFormsScreenDialogs _dialogs;
    std::optional<qint64> _selectedTableId;
    OrvantaBreadcrumbBar *_breadcrumb;
    QToolButton *_refresh;
    QStackedWidget *_pages;
    QWidget *_progress;
    QLabel *_error;
    FormsListPanel *_forms;
    FormTablesPanel *_tables;
};
