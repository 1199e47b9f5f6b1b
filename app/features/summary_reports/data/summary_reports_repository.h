#pragma once

#include "shared/data/cell_value_map.h"
#include "shared/data/form_data_catalog_records.h"
#include "features/form_data_entry/domain/form_table_summary_breakdown.h"
#include "features/summary_reports/data/summary_report.h"
#include "shared/data/app_user_session.h"
#include "shared/data/organisation_tree.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The summary reports of a year: headers in table summary_reports of the
// main database, figures in summary_data (report id 0) of the active level's
// user-data database. Locally over the borrowed year pair, remotely over the
// server's "/summary-reports" routes. Every call is synchronous and throws
// AppError; run it off the UI thread.
class SummaryReportsRepository {
public:
    virtual ~SummaryReportsRepository() = default;

    // Who works through the store. With a caller every operation applies
    // the summary-report right: the list holds what the caller may see;
    // creating, changing, deleting and importing need a supervisor; every
    // id an operation names needs the caller's right, checked for all of
    // them before anything is written. Without one nothing is checked (no
    // login: the desktop program of a year without users). A report the
    // caller creates is assigned to the caller at once when
    // creatorAssignedHere says that the callers' assignments live in this
    // store's main database. Remotely the server applies the rights of the
    // logged-in user and this changes nothing.
    virtual void setCaller(std::optional<AppUserSession> caller, bool creatorAssignedHere = true) = 0;

    // The summary reports the caller may see, by sort, then id.
    // forUserAdmin asks for all of them when the caller is a supervisor
    // (the users screen assigns them).
    virtual QList<SummaryReport> loadAll(bool forUserAdmin = false) const = 0;

    // A new report with an empty composition at the end of the list.
    virtual qint64 insertReport(const QString &title) = 0;
    virtual void updateReportHeader(qint64 id, const QString &title, const QString &orvanta1Id,
                                    bool useForCalculatedForms) = 0;
    virtual void updateIncludeAdministration(qint64 id, const QList<qint64> &administrationIds) = 0;
    // The headers and every stored figure of the active level; an empty
    // list does nothing.
    virtual void deleteReports(const QList<qint64> &ids) = 0;

    virtual QList<OrganisationTreeNode> loadAdministrationTree() = 0;

    // Rebuilds the report's figures of the year from its organisations'
    // data. Remotely the server's working year is used.
    virtual void recalculate(qint64 summaryReportId, int year) = 0;
    // The same sums for the tables of one form, or of one table (answering
    // its figures after). Each computes and writes in one transaction: a
    // failure leaves the stored figures as they were. Neither marks the
    // report as recalculated.
    virtual void recalculateSummaryForm(qint64 formId, qint64 summaryReportId, int year) = 0;
    virtual CellValueMap recalculateSummaryTable(qint64 summaryReportId, qint64 tableId, int year) = 0;

    // The leaves under the report's nodes, in tree order (remotely: those the caller may see).
    virtual QList<SummaryIncludedHospital> loadSummaryIncludedHospitals(qint64 summaryReportId) = 0;
    // Each organisation's share of a summary cell, row or column. None when
    // the table does not exist or the cell lies outside its data area
    // (0-based data column and row).
    virtual std::optional<FormTableSummaryBreakdownTable>
    loadSummaryLpuBreakdown(qint64 dataColumn, qint64 dataRow, FormTableSummaryBreakdownKind kind,
                            qint64 summaryReportId, qint64 tableId, int year) = 0;

    // The report's figures of the year as a legacy summary file: ".rps"
    // names forms by id, ".rpd" by name. Empty when there is nothing.
    virtual QByteArray exportSummaryDataLegacyFile(qint64 summaryReportId, bool isRps, int year) = 0;
    // Replaces the report's figures of the year with the usable lines of
    // the text; a text without one changes nothing and fails.
    virtual void importSummaryDataLegacyFile(bool isRps, qint64 summaryReportId, const QString &text, int year) = 0;
};
