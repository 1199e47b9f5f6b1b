#include "features/report_levels/presentation/report_levels_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"

const QString ReportLevelsViewModel::kSupervisorOnly =
    QStringLiteral("Нет доступа: действие доступно только управляющему");

ReportLevelsViewModel::ReportLevelsViewModel(StoreBuilder store, SerialExecutor &executor,
                                             std::function<bool()> callerIsSupervisor, QObject *parent)
    : QObject(parent), _store(std::move(store)), _executor(executor), _callerIsSupervisor(std::move(callerIsSupervisor))
{
}

void ReportLevelsViewModel::load()
{
    ReportLevelsState loading = _state;
    loading.loading = true;
    loading.errorMessage.reset();
    publish(loading, false);
    const StoreBuilder store = _store;
    orvanta::async::whenDone(
        _executor.submit([store] { return store()->listActiveOrderedBySort(); }), this,
        [this](QList<SubReport> reports) {
            ReportLevelsState next;
            next.reports = std::move(reports);
            publish(next, true);
        },
        [this](const QString &message) {
            ReportLevelsState failed = _state;
            failed.loading = false;
            failed.errorMessage = message;
            publish(failed, false);
        });
}

void ReportLevelsViewModel::moveUp(qint64 id)
{
    change([id](SubReportsRepository &r) { r.moveUp(id); }, {});
}

void ReportLevelsViewModel::moveDown(qint64 id)
{
    change([id](SubReportsRepository &r) { r.moveDown(id); }, {});
}

void ReportLevelsViewModel::deleteReport(qint64 id, std::function<void()> done)
{
    change([id](SubReportsRepository &r) { r.markDeleted(id); }, std::move(done));
}

void ReportLevelsViewModel::change(std::function<void(SubReportsRepository &)> work, std::function<void()> done)
{
    if (!mayChange()) {
        ReportLevelsState refused = _state;
        refused.errorMessage = kSupervisorOnly;
        publish(refused, false);
        if (done)
            done();
        return;
    }
    const StoreBuilder store = _store;
    orvanta::async::whenDone(
        _executor.submit([store, work] { work(*store()); }), this,
        [this, done] {
            load();
            if (done)
                done();
        },
        [this, done](const QString &message) {
            ReportLevelsState failed = _state;
            failed.errorMessage = message;
            publish(failed, false);
            if (done)
                done();
        });
}

void ReportLevelsViewModel::publish(ReportLevelsState state, bool newList)
{
    if (newList)
        ++_generation;
    else if (state == _state)
        return;
    _state = std::move(state);
    emit stateChanged();
}
