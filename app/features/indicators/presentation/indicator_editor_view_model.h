#pragma once

#include "features/indicators/data/indicators_repository.h"
#include "shared/app/repository_builder.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class SerialExecutor;

struct IndicatorEditorInitial {
    bool operator==(const IndicatorEditorInitial &) const = default;
};
struct IndicatorEditorLoading {
    bool operator==(const IndicatorEditorLoading &) const = default;
};
struct IndicatorEditorReady {
    qint64 methodologyId = 0;
    QString title;
    QList<IndicatorAxisTitle> rowTitles;    // by axis index, header axis included
    QList<IndicatorAxisTitle> columnTitles; // the same
    QList<IndicatorFormulaCell> formulas;
    bool operator==(const IndicatorEditorReady &) const = default;
};
struct IndicatorEditorError {
    QString message;
    bool operator==(const IndicatorEditorError &) const = default;
};
using IndicatorEditorState =
    std::variant<IndicatorEditorInitial, IndicatorEditorLoading, IndicatorEditorReady, IndicatorEditorError>;

// The state of the methodology editor. Every edit is one store call followed
// by a reload, queued on the year pair's serial executor behind the earlier
// ones, so the store sees them one at a time in the order they were made;
// a failed edit skips its reload, is reported through operationFailed and
// does not stop the edits behind it.
class IndicatorEditorViewModel : public QObject {
    Q_OBJECT
public:
    IndicatorEditorViewModel(RepositoryBuilder<IndicatorsRepository> repositories,
                             std::shared_ptr<SerialExecutor> executor, QObject *parent = nullptr);
    ~IndicatorEditorViewModel() override;

    const IndicatorEditorState &state() const { return _state; }
    const IndicatorEditorReady *ready() const { return std::get_if<IndicatorEditorReady>(&_state); }

    // done runs after the reload, with the edit's failure when it failed.
    using Done = std::function<void(const std::optional<QString> &error)>;

    void load(qint64 methodologyId, Done done = {});
    void upsertFormula(qint64 methodologyId, qint64 row, qint64 column, const std::optional<QString> &formula,
                       Done done = {});
    void upsertAxisTitle(qint64 methodologyId, IndicatorTitleAxisType type, qint64 axisIndex, const QString &title,
                         qint64 size, Done done = {});
    void insertRow(qint64 methodologyId, qint64 axisIndex, qint64 size, Done done = {});
    void insertColumn(qint64 methodologyId, qint64 axisIndex, qint64 size, Done done = {});
    void deleteRow(qint64 methodologyId, qint64 axisIndex, Done done = {});
    void deleteColumn(qint64 methodologyId, qint64 axisIndex, Done done = {});
    void bulkReplaceFormulas(qint64 methodologyId, const QString &search, const QString &replacement,
                             IndicatorFormulaReplaceScope scope, std::optional<qint64> focusColumnAxis,
                             std::optional<qint64> focusRowAxis, const QSet<qint64> &visibleColumnAxes,
                             const QSet<qint64> &visibleRowAxes, std::function<void(int count)> onCount);

signals:
    void stateChanged();
    void operationFailed(const QString &message);

private:
    void run(qint64 methodologyId, std::function<int(IndicatorsRepository &)> change, std::function<void(int)> onDone,
             Done done);
    void publish(IndicatorEditorState state);

    RepositoryBuilder<IndicatorsRepository> _repositories;
    std::shared_ptr<SerialExecutor> _executor;
    IndicatorEditorState _state;
};
