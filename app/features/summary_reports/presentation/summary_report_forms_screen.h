#pragma once

#include "features/form_data_entry/data/form_data_catalog_records.h"
#include "features/summary_reports/domain/form_tree_keys.h"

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
class RecalculationProgressDialog;

// The questions of the summary forms screen; tests put their own in.
struct SummaryReportFormsScreenDialogs {
    // A question with "Нет" and an emphasised "Да".
    std::function<bool(QWidget *, const QString &title, const QString &text)> confirm = showConfirm;
    // The form context menu: "recalculate_report", "recalculate_form" or none.
    std::function<std::optional<QString>(QWidget *, const QPoint &globalPos)> formMenu = showFormMenu;

    static bool showConfirm(QWidget *parent, const QString &title, const QString &text);
    static std::optional<QString> showFormMenu(QWidget *parent, const QPoint &globalPos);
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
    bool isLoading() const { return _loading; }
    bool isBusy() const { return _recalculating; }
    const std::optional<QString> &reportTitle() const { return _reportTitle; }
    const std::optional<QString> &error() const { return _error; }
    const QList<FormDataFormSummary> &forms() const { return _forms; }
    const QHash<qint64, QList<FormDataTableSummary>> &tablesByForm() const { return _tablesByForm; }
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

    void recalculateSummaryReport();
    void recalculateSelectedForm();
    void recalculateSummaryForm(const FormDataFormSummary &form);

signals:
    void loaded();
    void tablesLoaded(qint64 formId);
    void recalculationFinished(bool ok);

private:
    void render();
    void buildMenuBar();
    void buildTree();
    void runRecalculate(std::function<void()> action, const QString &doneMessage, const QString &title);
    std::optional<int> sessionYear() const;

    std::shared_ptr<const AppContext> _context;
    qint64 _summaryReportId;
    Dialogs _dialogs;
    bool _loading = true;
    std::optional<QString> _error;
    std::optional<QString> _reportTitle;
    QList<FormDataFormSummary> _forms;
    QHash<qint64, QList<FormDataTableSummary>> _tablesByForm;
    QHash<qint64, QList<std::function<void()>>> _tableLoads;
    std::optional<QString> _selectedKey;
    bool _recalculating = false;
    QPointer<RecalculationProgressDialog> _progress;

    OrvantaBreadcrumbBar *_breadcrumb;
    QToolButton *_refresh;
    QStackedWidget *_pages;
    QLabel *_errorText;
    OrvantaMenuBarRow *_menu;
    OrvantaTreeView *_tree;
};
