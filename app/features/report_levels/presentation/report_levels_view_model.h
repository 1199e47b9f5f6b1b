#pragma once

#include "features/report_levels/data/sub_reports_repository.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SerialExecutor;

struct ReportLevelsState {
    QList<SubReport> reports; // the store's order
    bool loading = false;
    std::optional<QString> errorMessage;
    bool operator==(const ReportLevelsState &) const = default;
};

// The list of the report levels screen and its changes. Store calls run on
// the year's serial executor on a store built for each call (a suspension
// may have replaced the year's databases in between). Changes are refused to
// callers who are not supervisors, whatever offers them.
class ReportLevelsViewModel : public QObject {
    Q_OBJECT
public:
    using StoreBuilder = std::function<std::shared_ptr<SubReportsRepository>()>;

    ReportLevelsViewModel(StoreBuilder store, SerialExecutor &executor, std::function<bool()> callerIsSupervisor,
                          QObject *parent = nullptr);

    const ReportLevelsState &state() const { return _state; }
    bool mayChange() const { return _callerIsSupervisor && _callerIsSupervisor(); }

    void load();
    void moveUp(qint64 id);
    void moveDown(qint64 id);
    // done runs after the reload was started, whatever the outcome.
    void deleteReport(qint64 id, std::function<void()> done = {});

    // The generation of the list: it changes with every loaded list.
    quint64 listGeneration() const { return _generation; }

    static const QString kSupervisorOnly;

signals:
    void stateChanged();

private:
    void change(std::function<void(SubReportsRepository &)> work, std::function<void()> done);
    void publish(ReportLevelsState state, bool newList);

    StoreBuilder _store;
    SerialExecutor &_executor;
    std::function<bool()> _callerIsSupervisor;
    ReportLevelsState _state;
    quint64 _generation = 0;
};
