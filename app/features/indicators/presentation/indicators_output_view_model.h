#pragma once

#include "features/indicators/data/indicators_repository.h"
#include "features/indicators/data/report_cell_data_support.h"
#include "features/indicators/domain/indicator_matrix_calculator.h"
#include "features/indicators/domain/indicators_breakdown.h"
#include "shared/app/repository_builder.h"

#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class SerialExecutor;

enum class IndicatorsViewSlice { lpu, medicalType, summary };

struct MethodologyOption {
    qint64 id = 0;
    QString label; // ancestors' titles and its own, joined by " / "
    bool operator==(const MethodologyOption &) const = default;
};

struct IndicatorsOutputInitial {
    bool operator==(const IndicatorsOutputInitial &) const = default;
};
struct IndicatorsOutputLoading {
    bool operator==(const IndicatorsOutputLoading &) const = default;
};
struct IndicatorsOutputError {
    QString message;
    bool operator==(const IndicatorsOutputError &) const = default;
};
struct IndicatorsOutputReady {
    IndicatorsViewSlice slice = IndicatorsViewSlice::lpu;
    QList<IndicatorMethodologyTreeNode> methodologyTree;
    QList<MethodologyOption> methodologyOptions;
    std::optional<qint64> selectedMethodologyId;
    QList<OrganisationTreeNode> administrationRoots;
    QList<indicators::MedicalTypeTreeNode> medicalTypeRoots;
    QList<IndicatorsSummaryReportItem> summaryReports;
    QSet<qint64> selectedEntityIds;
    QList<IndicatorAxisTitle> rowTitles;
    QList<IndicatorAxisTitle> columnTitles;
    std::optional<IndicatorComputedMatrix> matrix;
    std::optional<QString> message;
    bool calculating = false;
    QList<qint64> calculationHospitalIds; // ascending

    bool operator==(const IndicatorsOutputReady &other) const;
};
using IndicatorsOutputState =
    std::variant<IndicatorsOutputInitial, IndicatorsOutputLoading, IndicatorsOutputError, IndicatorsOutputReady>;

// What a user may see of the organisations and summary reports; none: everything.
struct IndicatorsAccess {
    std::optional<QSet<qint64>> administrationIds;
    std::optional<QSet<qint64>> summaryReportIds;
};

// The state of the indicators output: what is offered for choice, the choice
// of slice, objects and methodology, the calculated matrix, and its
// breakdown by organisation. Store calls run on the year pair's serial
// executor. The pickers offer only what the access allows, and the
// organisations a choice resolves to are cut to the allowed ones. A result
// that arrives after the choices changed is dropped, so the matrix shown
// always belongs to the choices shown.
class IndicatorsOutputViewModel : public QObject {
    Q_OBJECT
public:
    IndicatorsOutputViewModel(RepositoryBuilder<IndicatorsRepository> repositories,
                              RepositoryBuilder<ReportCellDataSupport> cells, std::shared_ptr<SerialExecutor> executor,
                              int year, IndicatorsAccess access, QObject *parent = nullptr);
    ~IndicatorsOutputViewModel() override;

    const IndicatorsOutputState &state() const { return _state; }
    const IndicatorsOutputReady *ready() const { return std::get_if<IndicatorsOutputReady>(&_state); }

    void load();
    void selectMethodology(qint64 id);
    void selectSlice(IndicatorsViewSlice slice);
    void setEntityChecked(bool checked, const QList<qint64> &ids);
    void calculate();
    // None (through onTable) when a precondition fails; a store failure through onError.
    void loadLpuBreakdownByLpu(std::optional<qint64> columnAxis, IndicatorsOutputBreakdownKind kind,
                               std::optional<qint64> rowAxis,
                               std::function<void(std::optional<IndicatorsLpuBreakdownTable>)> onTable,
                               std::function<void(const QString &)> onError);

signals:
    void stateChanged();

private:
    void publish(IndicatorsOutputState state);
    void change(const std::function<void(IndicatorsOutputReady &)> &edit);

    RepositoryBuilder<IndicatorsRepository> _repositories;
    RepositoryBuilder<ReportCellDataSupport> _cells;
    std::shared_ptr<SerialExecutor> _executor;
    int _year;
    IndicatorsAccess _access;
    IndicatorsViewSlice _slice = IndicatorsViewSlice::lpu;
    IndicatorsOutputState _state;
    // Bumped by every change of the choices and every load.
    quint64 _choices = 0;
};

// What the figures of the matrix are for, as the Word output names it:
// «ЛПУ: …», «Типы учреждений: …» or «Сводные отчёты: …» with the chosen
// objects (a node whose whole subtree is chosen stands for it); empty
// without a choice.
QString indicatorsOutputScopeText(const IndicatorsOutputReady &ready);

// Options of the methodology tree: every leaf, labelled with its path.
QList<MethodologyOption> flattenMethodologies(const QList<IndicatorMethodologyTreeNode> &roots);
// The leaf ids at or below a node of a picker tree, depth first.
QList<qint64> leafIdsOf(const OrganisationTreeNode &node);
QList<qint64> leafIdsOf(const indicators::MedicalTypeTreeNode &node);
