#pragma once

#include "core/database/local_database.h"
#include "features/summary_reports/data/summary_reports_repository.h"

#include <memory>

// The summary reports on a year pair: headers in the main database, figures
// in the user-data database of the active report level (both borrowed).
class LocalSummaryReportsRepository : public SummaryReportsRepository {
public:
    LocalSummaryReportsRepository(std::shared_ptr<LocalDatabase> main, std::shared_ptr<LocalDatabase> userData)
        : _main(std::move(main)), _userData(std::move(userData))
    {
    }

    void setCaller(std::optional<AppUserSession> caller, bool creatorAssignedHere = true) override;
    QList<SummaryReport> loadAll(bool forUserAdmin = false) const override;
    qint64 insertReport(const QString &title) override;
    void updateReportHeader(qint64 id, const QString &title, const QString &orvanta1Id,
                            bool useForCalculatedForms) override;
    void updateIncludeAdministration(qint64 id, const QList<qint64> &administrationIds) override;
    void deleteReports(const QList<qint64> &ids) override;
    QList<OrganisationTreeNode> loadAdministrationTree() override;
    void recalculate(qint64 summaryReportId, int year) override;
    void recalculateSummaryForm(qint64 formId, qint64 summaryReportId, int year) override;
    CellValueMap recalculateSummaryTable(qint64 summaryReportId, qint64 tableId, int year) override;
    QList<SummaryIncludedHospital> loadSummaryIncludedHospitals(qint64 summaryReportId) override;
    std::optional<FormTableSummaryBreakdownTable> loadSummaryLpuBreakdown(qint64 dataColumn, qint64 dataRow,
                                                                          FormTableSummaryBreakdownKind kind,
                                                                          qint64 summaryReportId, qint64 tableId,
                                                                          int year) override;
    QByteArray exportSummaryDataLegacyFile(qint64 summaryReportId, bool isRps, int year) override;
    void importSummaryDataLegacyFile(bool isRps, qint64 summaryReportId, const QString &text, int year) override;

    // The breakdown listing only the organisations in `visibleHospitalIds`
    // (none: all); the totals line stays the stored one.
    std::optional<FormTableSummaryBreakdownTable>
    loadSummaryLpuBreakdownVisibleTo(qint64 dataColumn, qint64 dataRow, FormTableSummaryBreakdownKind kind,
                                     qint64 summaryReportId, qint64 tableId, int year,
                                     const std::optional<QSet<qint64>> &visibleHospitalIds);

    // One report, or none when the id names no row.
    std::optional<SummaryReport> loadById(qint64 id) const;

    // A summary_reports row as a record: a missing composition reads as
    // empty, a missing recalculation mark as set.
    static SummaryReport fromRow(const SqlRow &row);

    // The refusals, in the words the server's guards use.
    static QString supervisorOnlyText(); // "Нет доступа: действие доступно только управляющему"
    static QString noRightText();        // "Нет доступа к сводному отчёту"

private:
    void markRecalculated(qint64 summaryReportId);
    // Replaces the report's own figures of the year with the sums over the
    // organisations it counts: of every table (no list) or of the tables
    // listed.
    void replaceFigures(qint64 summaryReportId, const std::optional<QList<qint64>> &tableIds, int year);
    // Throw AppError::forbidden unless the caller may do it.
    void requireSupervisor() const;
    void requireRight(const QList<qint64> &ids) const;

    std::optional<AppUserSession> _caller;
    bool _creatorAssignedHere = true;

    std::shared_ptr<LocalDatabase> _main;
    std::shared_ptr<LocalDatabase> _userData;
};
