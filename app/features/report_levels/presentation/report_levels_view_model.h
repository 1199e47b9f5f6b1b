#pragma once

#include "features/report_levels/data/sub_reports_repository.h"
#include "features/report_levels/presentation/report_levels_services.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SerialExecutor;

// What saving a level's title came to.
struct SubReportTitleSave {
    enum class Outcome { saved, taken, fileFailed };
    Outcome outcome = Outcome::saved;
    // Why the data file could not be made.
    QString detail;
};

struct ReportLevelsState {
    QList<SubReport> reports; // the store's order
    bool loading = false;
    std::optional<QString> errorMessage;
    bool operator==(const ReportLevelsState &) const = default;
};

// The list of the report levels screen and its changes, and what its title
// and summing dialogs store. Store calls run on the year's serial executor on
// a store built for each call (a suspension may have replaced the year's
// databases in between). Changes are refused to callers who are not
// supervisors, whatever offers them.
class ReportLevelsViewModel : public QObject {
    Q_OBJECT
public:
    using StoreBuilder = std::function<std::shared_ptr<SubReportsRepository>()>;

    ReportLevelsViewModel(StoreBuilder store, SerialExecutor &executor, std::function<bool()> callerIsSupervisor,
                          QObject *parent = nullptr);
    explicit ReportLevelsViewModel(ReportLevelsServices services, QObject *parent = nullptr);

    const ReportLevelsState &state() const { return _state; }
    bool mayChange() const { return _callerIsSupervisor && _callerIsSupervisor(); }

    void load();
    void moveUp(qint64 id);
    void moveDown(qint64 id);
    // done runs after the reload was started, whatever the outcome.
    void deleteReport(qint64 id, std::function<void()> done = {});

    // --- The dialogs -----------------------------------------------------------
    // Renames level, or creates a level of that title (none) with its data
    // file; a title another active level has is refused, and a level whose
    // file cannot be made is removed again.
    QFuture<SubReportTitleSave> saveTitle(std::optional<SubReport> level, QString title) const;
    // The active levels in their order, read afresh.
    QFuture<QList<SubReport>> listLevels() const;
    // Sums the sources into target with the year's user data suspended; done
    // gets the failure text or none. False, with nothing started, when no
    // year is open.
    bool sumIntoTarget(QList<qint64> sources, qint64 target,
                       std::function<void(const std::optional<QString> &error)> done) const;
    // After level id was marked deleted: when it was the active one, the
    // session goes back to the yearly data first; done runs either way.
    void leaveDeletedLevel(qint64 id, std::function<void()> done) const;

    // The generation of the list: it changes with every loaded list.
    quint64 listGeneration() const { return _generation; }

    static const QString kSupervisorOnly;

signals:
    void stateChanged();

private:
    void change(std::function<void(SubReportsRepository &)> work, std::function<void()> done);
    void publish(ReportLevelsState state, bool newList);

    ReportLevelsServices _services;
    StoreBuilder _store;
    SerialExecutor &_executor;
    std::function<bool()> _callerIsSupervisor;
    ReportLevelsState _state;
    quint64 _generation = 0;
};
