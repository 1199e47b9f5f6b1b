#pragma once

#include "shared/data/form_data_catalog_records.h"
#include "features/form_data_entry/domain/form_entry_control_check_kind.h"
#include "features/form_printing/data/form_print_records.h"
#include "shared/data/form_table_control_violation.h"
#include "features/form_data_entry/domain/form_tree_keys.h"
#include "features/summary_reports/presentation/form_tables_cache.h"
#include "features/summary_reports/presentation/summary_excel_exports.h"
#include "features/summary_reports/presentation/summary_report_forms_view_model.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class OrvantaBreadcrumbBar;
class OrvantaMenuBarRow;
class OrvantaTreeView;
class QLabel;
class QStackedWidget;
class QToolButton;
class FormTableControlErrorsOverlayController;
class RecalculationProgressDialog;

// The questions of the summary forms screen; tests put their own in.
struct SummaryReportFormsScreenDialogs {
    // A question with "Нет" and an emphasised "Да".
    std::function<bool(QWidget *, const QString &title, const QString &text)> confirm = showConfirm;
    // The form context menu: "recalculate_report", "recalculate_form" or none.
    std::function<std::optional<QString>(QWidget *, const QPoint &globalPos)> formMenu = showFormMenu;
    // The folder for per-organisation workbooks; none when cancelled.
    std::function<std::optional<QString>(QWidget *)> pickFolder = pickExcelFolder;
    // Says why some lines of a check could not be computed, and waits for «ОК».
    std::function<void(QWidget *, int notComputed, int dataLines)> explainNotComputed = showNotComputedExplanation;

    static bool showConfirm(QWidget *parent, const QString &title, const QString &text);
    static std::optional<QString> showFormMenu(QWidget *parent, const QPoint &globalPos);
    static std::optional<QString> pickExcelFolder(QWidget *parent);
    static void showNotComputedExplanation(QWidget *parent, int notComputed, int dataLines);
};

// The report forms of one summary report: the tree of entered forms with
// their tables, recalculation of the report or of a form, and the road to a
// summary table in the table fill screen.
class SummaryReportFormsScreen : public QWidget {
    Q_OBJECT
public:
    using Dialogs = SummaryReportFormsScreenDialogs;

    struct Selection {
        FormDataFormSummary form;
        std::optional<FormDataTableSummary> table;
    };

    SummaryReportFormsScreen(std::shared_ptr<const AppContext> context, qint64 summaryReportId, Dialogs dialogs = {},
                             QWidget *parent = nullptr);
    ~SummaryReportFormsScreen() override;

    qint64 summaryReportId() const { return _summaryReportId; }
    SummaryReportFormsViewModel *viewModel() const { return _viewModel; }
    bool isLoading() const { return _loading; }
    bool isBusy() const { return _recalculating || _printing || _checking || _exporting; }
    const std::optional<FormEntryControlCheckKind> &lastCheckKind() const { return _lastCheckKind; }
    const QList<FormTableControlViolation> &violations() const { return _violations; }
    int currentIndex() const { return _currentIndex; }
    FormTableControlErrorsOverlayController *violationsWindow() const { return _violationsWindow; }
    const std::optional<QString> &reportTitle() const { return _reportTitle; }
    const std::optional<QString> &error() const { return _error; }
    const QList<FormDataFormSummary> &forms() const { return _forms; }
    const QHash<qint64, QList<FormDataTableSummary>> &tablesByForm() const { return _tablesByForm.all(); }
    OrvantaMenuBarRow *menuBar() const { return _menu; }
    OrvantaTreeView *tree() const { return _tree; }
    OrvantaBreadcrumbBar *breadcrumb() const { return _breadcrumb; }
    RecalculationProgressDialog *progressDialog() const;

    void load();
    void select(const QString &key);
    std::optional<Selection> resolveSelection() const;
    // Reads a form's tables once, however many expansions ask meanwhile.
    void ensureTablesLoaded(qint64 formId, std::function<void()> done = {});
    void openTable(qint64 tableId);
    void showFormContextMenu(const QString &key, const QPoint &globalPos);

    // Checks controls over the summary's own figures and lists the result in
    // the violations window.
    void runControlCheck(FormEntryControlCheckKind kind);
    // Prints the selected form with the summary's own figures.
    void print(FormPrintKind kind);
    void recalculateSummaryReport();
    void recalculateSelectedForm();
    void recalculateSummaryForm(const FormDataFormSummary &form);
    // The three Excel outputs of the selected form or table.
    void exportToExcel(SummaryExcelOutput output);

signals:
    void loaded();
    void tablesLoaded(qint64 formId);
    void recalculationFinished(bool ok);
    void printFinished();
    void checkFinished();
    void exportFinished();

private:
    void render();
    void buildMenuBar();
    void buildTree();
    // `start` hands the view model's work its two endings.
    void runRecalculate(std::function<void(std::function<void()>, SummaryReportFormsViewModel::Failure)> start,
                        const QString &doneMessage, const QString &title);
    std::optional<int> sessionYear() const;
    void openViolationsWindow(const QString &tableName, const QString &formName);
    // The Excel target of the selection, or the notice why there is none.

    std::shared_ptr<const AppContext> _context;
    qint64 _summaryReportId;
    Dialogs _dialogs;
    SummaryReportFormsViewModel *_viewModel;
    bool _loading = true;
    std::optional<QString> _error;
    std::optional<QString> _reportTitle;
    QList<FormDataFormSummary> _forms;
    FormTablesCache<FormDataTableSummary> _tablesByForm;
    std::optional<QString> _selectedKey;
    bool _recalculating = false;
    bool _printing = false;
    bool _checking = false;
    bool _exporting = false;
    std::optional<FormEntryControlCheckKind> _lastCheckKind;
    QList<FormTableControlViolation> _violations;
    int _currentIndex = 0;
    FormTableControlErrorsOverlayController *_violationsWindow;
    QPointer<RecalculationProgressDialog> _progress;

    OrvantaBreadcrumbBar *_breadcrumb;
    QToolButton *_refresh;
    QStackedWidget *_pages;
    QLabel *_errorText;
    OrvantaMenuBarRow *_menu;
    OrvantaTreeView *_tree;
};
