#pragma once

#include "features/calculated_forms/data/calculated_forms_records.h"
#include "features/form_printing/data/form_print_records.h"
#include "features/form_printing/presentation/form_print_view_model.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class CalculatedFormsRepository;
class CalculationConditionsRepository;
class FormDataEntryRepository;
class FormDataPrintStore;
class SerialExecutor;

struct CalculatedFormsState {
    bool loading = false;
    std::optional<QString> errorMessage;
    QList<CalculatedFormsSummaryRow> summaryReports; // flagged and visible, in the store's order
    std::optional<qint64> selectedSummaryReportId;
    QList<CalculatedFormsFormRow> calculatedForms;
};

// The stores the calculated forms screen works through, built per call.
struct CalculatedFormsStores {
    // The three lists.
    std::function<std::shared_ptr<CalculatedFormsRepository>()> lists;
    // The recalculation of a form.
    std::function<std::shared_ptr<CalculationConditionsRepository>()> conditions;
    // What a printout reads: the printed figures and the tables' bundles.
    std::function<std::shared_ptr<FormDataEntryRepository>()> formData;
    std::function<std::shared_ptr<FormDataPrintStore>()> prints;
};

// The calculated forms screen's work: the summary reports flagged for
// calculated forms that the user may see, the chosen one, the calculated
// forms and their tables, the recalculation of a form and its printout.
// Every store call runs on the year's serial executor; the view model hands
// out neither a store nor the executor.
class CalculatedFormsViewModel : public QObject {
    Q_OBJECT
public:
    // visibleSummaryReportIds: none shows all of them.
    CalculatedFormsViewModel(CalculatedFormsStores stores, std::shared_ptr<SerialExecutor> executor,
                             std::optional<QSet<qint64>> visibleSummaryReportIds, QObject *parent = nullptr);

    const CalculatedFormsState &state() const { return _state; }
    // Changes with every newly read list of forms.
    quint64 formsGeneration() const { return _generation; }
    bool isRecalculating() const { return _recalculating; }

    void load();
    // Ignored while a load runs.
    void selectSummaryReport(qint64 id);
    // The tables of one form, locally by name.
    QFuture<QList<CalculatedFormsTableRow>> loadTables(qint64 formId);
    // Recalculates every table of the form for the summary report, computing
    // first and writing in one transaction. Ignored while one runs. The cell
    // texts arrive as recalculationProgress (locally only), the end as
    // recalculationFinished.
    void recalculateForm(qint64 formId, bool roundResults, qint64 summaryReportId, int year);
    // What prints a calculated form's figures (the screen runs the print
    // command over it).
    FormPrintViewModel printing() const;

signals:
    void stateChanged();
    void recalculationProgress(const QString &text);
    // message: the failure's text; empty on success.
    void recalculationFinished(bool ok, const QString &message);

private:
    void publish(CalculatedFormsState state, bool newForms);

    CalculatedFormsStores _stores;
    std::shared_ptr<SerialExecutor> _executor;
    std::optional<QSet<qint64>> _visible;
    CalculatedFormsState _state;
    quint64 _generation = 0;
    bool _recalculating = false;
};
