#pragma once

#include "features/calculated_forms/presentation/calculated_forms_view_model.h"
#include "features/form_printing/data/form_print_records.h"
#include "features/summary_reports/presentation/form_tables_cache.h"
#include "features/summary_reports/presentation/summary_excel_exports.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class OrvantaMenuBarRow;
class OrvantaTreeView;
class QLabel;
class QListWidget;
class QStackedWidget;
class RecalculationProgressDialog;

// The questions of the calculated forms screen; tests put their own in.
struct CalculatedFormsScreenDialogs {
    // A question with "Нет" and "Да"; none when closed without an answer.
    std::function<std::optional<bool>(QWidget *, const QString &title, const QString &text)> ask = showQuestion;
    // The node context menu: "recalculate_form" or none.
    std::function<std::optional<QString>(QWidget *, const QPoint &globalPos)> nodeMenu = showNodeMenu;
    // The folder for per-organisation workbooks; none when cancelled.
    std::function<std::optional<QString>(QWidget *)> pickFolder = pickExcelFolder;

    static std::optional<bool> showQuestion(QWidget *parent, const QString &title, const QString &text);
    static std::optional<QString> showNodeMenu(QWidget *parent, const QPoint &globalPos);
    static std::optional<QString> pickExcelFolder(QWidget *parent);
};

// "Заполнение и контроль рассчитываемых форм (ф47)": the summary reports
// flagged for calculated forms, the calculated forms with their tables, the
// recalculation of a form for the chosen summary report and the road to its
// tables.
class CalculatedFormsScreen : public QWidget {
    Q_OBJECT
public:
    using Dialogs = CalculatedFormsScreenDialogs;

    struct Selection {
        CalculatedFormsFormRow form;
        std::optional<CalculatedFormsTableRow> table;
    };

    CalculatedFormsScreen(std::shared_ptr<const AppContext> context, std::shared_ptr<CalculatedFormsViewModel> viewModel,
                          Dialogs dialogs = {}, QWidget *parent = nullptr);
    ~CalculatedFormsScreen() override;

    bool isBusy() const { return _recalculating || _printing || _exporting; }
    const std::optional<QString> &selectedKey() const { return _selectedKey; }
    const QHash<qint64, QList<CalculatedFormsTableRow>> &tableCache() const { return _tables.all(); }
    OrvantaMenuBarRow *menuBar() const { return _menu; }
    OrvantaTreeView *tree() const { return _tree; }
    QListWidget *summaryList() const { return _summaries; }
    QLabel *summaryHint() const { return _summaryHint; }
    RecalculationProgressDialog *progressDialog() const;

    void select(const QString &key);
    std::optional<Selection> resolveSelection() const;
    void ensureTablesLoaded(qint64 formId, std::function<void()> done = {});
    void openTable(qint64 tableId);
    void showNodeContextMenu(const QString &key, const QPoint &globalPos);
    void print(FormPrintKind kind);
    void recalculateSelectedForm();
    void recalculateForm(const CalculatedFormsFormRow &form, qint64 summaryReportId);
    // The three Excel outputs of the selected form or table for the chosen
    // summary report.
    void exportToExcel(SummaryExcelOutput output);

signals:
    void tablesLoaded(qint64 formId);
    void recalculationFinished(bool ok);
    void printFinished();
    void exportFinished();

private:
    void render();
    void buildMenuBar();
    void buildTree();
    // The chosen summary's title, «свод <id>» when it is not listed.
    QString summaryTitle(qint64 summaryReportId) const;

    std::shared_ptr<const AppContext> _context;
    std::shared_ptr<CalculatedFormsViewModel> _viewModel;
    Dialogs _dialogs;
    FormTablesCache<CalculatedFormsTableRow> _tables;
    std::optional<QString> _selectedKey;
    bool _recalculating = false;
    bool _printing = false;
    bool _exporting = false;
    quint64 _seenGeneration = 0;
    QPointer<RecalculationProgressDialog> _progress;

    QStackedWidget *_pages;
    QLabel *_errorText;
    QListWidget *_summaries;
    QLabel *_summaryHint;
    OrvantaMenuBarRow *_menu;
    OrvantaTreeView *_tree;
};
