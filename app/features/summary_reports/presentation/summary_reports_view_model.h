#pragma once

#include "features/summary_reports/data/summary_reports_repository.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SerialExecutor;

struct SummaryReportsState {
    QList<SummaryReport> reports;       // the visible reports, by sort then id
    QList<OrganisationTreeNode> adminTree;  // what compositions may be built of
    bool loading = false;
    std::optional<QString> errorMessage; // of the last failed full load
};

// The summary reports screen's list and its commands. Store calls run one
// after another on the year's serial executor, each on a store built for it,
// so two saves of one composition land in the order they were made and the
// last one stands, in either mode. Every command ends in its callback with
// none or the failure's text.
class SummaryReportsViewModel : public QObject {
    Q_OBJECT
public:
    using StoreBuilder = std::function<std::shared_ptr<SummaryReportsRepository>()>;
    using Done = std::function<void(const std::optional<QString> &error)>;

    // caller: who works on the screen, whose rights the store applies and
    // the screen shows (none: nobody logged in, everything allowed); the
    // list holds the reports the caller may see. visibleAdministrationIds:
    // none offers the whole organisation tree.
    SummaryReportsViewModel(StoreBuilder store, SerialExecutor &executor, int year,
                            std::optional<AppUserSession> caller,
                            std::optional<QSet<qint64>> visibleAdministrationIds, QObject *parent = nullptr);

    // Called with a report the caller has just created, which the store
    // assigned to her (the session keeps it for the other screens).
    void setOnReportAssigned(std::function<void(qint64 summaryReportId)> onAssigned)
    {
        _onAssigned = std::move(onAssigned);
    }
    // Creating, changing the header or the composition, deleting and
    // loading a file need a supervisor; the others only the right to the
    // report, which every listed report carries.
    bool mayManageReports() const { return !_caller || _caller->isSupervisor(); }

    const SummaryReportsState &state() const { return _state; }
    // Changes with every list read from the store (full load or refresh).
    quint64 listGeneration() const { return _generation; }
    int year() const { return _year; }
    std::optional<SummaryReport> report(qint64 id) const;

    void load();
    void addReport(const QString &title, Done done = {});
    void correctReport(qint64 id, const QString &title, const QString &orvanta1Id, bool useForCalculatedForms,
                       Done done = {});
    // A failed save refreshes the list too, so the tree shows what is stored.
    void saveIncludeAdministration(qint64 id, const QList<qint64> &administrationIds, Done done = {});
    void deleteReports(const QList<qint64> &ids, Done done = {});
    // One after another in the given order; the first failure stops the run
    // and nothing is refreshed then.
    void recalculateReports(const QList<qint64> &ids, Done done = {});
    void importLegacySummaryCells(const QByteArray &bytes, bool isRps, qint64 id, Done done = {});
    void exportLegacySummaryCells(qint64 id, bool isRps,
                                  std::function<void(const QByteArray &bytes, const std::optional<QString> &error)> done);

    static QString titleOrDefault(const QString &title);
    // The refusal a plain user reads where only a supervisor may act, in the
    // store's own words.
    static QString supervisorOnlyText();

signals:
    void stateChanged();

private:
    QList<SummaryReport> visible(QList<SummaryReport> reports) const;
    // Runs work on the executor, then refreshes the list when refresh says
    // so; afterWork runs on this thread once the work has succeeded, before
    // the list read with it is published.
    void change(std::function<void(SummaryReportsRepository &)> work, bool fullLoad, bool refreshOnFailure, Done done,
                std::function<void()> afterWork = {});
    void publish(SummaryReportsState state, bool newList);
    // A store for one task, applying the caller's rights as they stand now.
    std::function<std::shared_ptr<SummaryReportsRepository>()> storeForTask() const;
    void assigned(qint64 summaryReportId);

    StoreBuilder _store;
    SerialExecutor &_executor;
    int _year;
    std::optional<AppUserSession> _caller;
    std::function<void(qint64)> _onAssigned;
    std::optional<QSet<qint64>> _visibleAdministrationIds;
    SummaryReportsState _state;
    quint64 _generation = 0;
};
