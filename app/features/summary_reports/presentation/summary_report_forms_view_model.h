#pragma once

#include "shared/data/form_data_catalog_records.h"
#include "features/form_data_entry/domain/form_entry_control_check_kind.h"
#include "features/form_printing/data/form_print_records.h"
#include "features/form_printing/presentation/form_print_view_model.h"
#include "features/summary_reports/presentation/summary_excel_exports_view_model.h"
#include "shared/data/form_entry_controls_check_progress.h"
#include "shared/data/form_table_control_violation.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AppContext;

// What the summary report forms screen shows first: the forms of the year
// and the report's title (none when it has none or is gone).
struct SummaryReportFormsLoad {
    QList<FormDataFormSummary> forms;
    std::optional<QString> title;
};

// One control check over the summary's own figures. `entered` lists the
// entered forms in display order (the whole check runs over them).
struct SummaryControlCheckRequest {
    FormEntryControlCheckKind kind = FormEntryControlCheckKind::globalAll;
    QString formName;
    QString tableName;
    std::optional<qint64> formId;
    QList<FormDataFormSummary> entered;
    int year = 0;
};

struct SummaryControlCheckOutcome {
    QList<FormTableControlViolation> violations;
    bool cancelled = false;
};

// The store work of the summary report forms screen: every read and write
// runs on the year pair's serial executor, and its answer comes back on the
// UI thread while the view model lives (the screen owns it, so an answer
// never reaches a closed screen). A failure arrives as its text.
class SummaryReportFormsViewModel : public QObject {
    Q_OBJECT
public:
    using Failure = std::function<void(const QString &)>;

    SummaryReportFormsViewModel(std::shared_ptr<const AppContext> context, qint64 summaryReportId,
                                QObject *parent = nullptr);

    qint64 summaryReportId() const { return _summaryReportId; }

    void load(std::function<void(SummaryReportFormsLoad)> done, Failure failed);
    // The tables of one form (the screen's cache asks once per form).
    QFuture<QList<FormDataTableSummary>> loadTables(qint64 formId) const;

    // «Пересчитать отчет» and «Пересчитать форму»: the one summing of the
    // summary reports store, over the whole report or one form's tables.
    void recalculateReport(int year, std::function<void()> done, Failure failed);
    void recalculateForm(qint64 formId, int year, std::function<void()> done, Failure failed);

    // `post` may be called from the worker; `isCancelled` is asked there.
    // The cells a check could not compute are logged before `done`.
    void checkControls(const SummaryControlCheckRequest &request,
                       std::function<void(const FormEntryControlsCheckProgress &)> post,
                       std::function<bool()> isCancelled, std::function<void(SummaryControlCheckOutcome)> done,
                       Failure failed);

    // What prints a form with the summary's own figures (the screen runs
    // the print command over it).
    FormPrintViewModel printing() const;
    // What the three Excel outputs of one form or table read.
    SummaryExcelExportsViewModel excelExports() const;

    // The title of the active report level, none when it cannot be read.
    std::optional<QString> activeLevelTitle(qint64 subReportId) const;

private:
    void recalculate(std::function<void()> work, std::function<void()> done, Failure failed);

    std::shared_ptr<const AppContext> _context;
    qint64 _summaryReportId;
};
