#pragma once

#include "features/calculated_forms/data/calculated_forms_repository.h"

#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class SerialExecutor;

struct CalculatedFormsState {
    bool loading = false;
    std::optional<QString> errorMessage;
    QList<CalculatedFormsSummaryRow> summaryReports; // flagged and visible, in the store's order
    std::optional<qint64> selectedSummaryReportId;
    QList<CalculatedFormsFormRow> calculatedForms;
};

// The lists of the calculated forms screen: the summary reports flagged for
// calculated forms that the user may see, the chosen one, the calculated
// forms. Reads run on the year's serial executor.
class CalculatedFormsViewModel : public QObject {
    Q_OBJECT
public:
    using StoreBuilder = std::function<std::shared_ptr<CalculatedFormsRepository>()>;

    // visibleSummaryReportIds: none shows all of them.
    CalculatedFormsViewModel(StoreBuilder store, SerialExecutor &executor,
                             std::optional<QSet<qint64>> visibleSummaryReportIds, QObject *parent = nullptr);

    const CalculatedFormsState &state() const { return _state; }
    // Changes with every newly read list of forms.
    quint64 formsGeneration() const { return _generation; }
    const StoreBuilder &store() const { return _store; }

    void load();
    // Ignored while a load runs.
    void selectSummaryReport(qint64 id);

signals:
    void stateChanged();

private:
    void publish(CalculatedFormsState state, bool newForms);

    StoreBuilder _store;
    SerialExecutor &_executor;
    std::optional<QSet<qint64>> _visible;
    CalculatedFormsState _state;
    quint64 _generation = 0;
};
