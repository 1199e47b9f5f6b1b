#pragma once

#include "shared/services/formula/table_formula_bundle.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

struct ReportTableNames {
    QString formName;
    QString tableName;

    bool operator==(const ReportTableNames &) const = default;
};

// The reader of report tables for the indicator calculation: finds a table
// by its form and table names, reads the part of its layout formulas need,
// and the stored values of organisations or of summary reports (their own
// values, report 0), summed cell by cell. It only reads. Value maps are
// keyed "<column>_<row>" of the stored cells. Every call is synchronous and
// throws AppError.
class ReportCellDataSupport {
public:
    virtual ~ReportCellDataSupport() = default;

    virtual std::optional<qint64> findTableId(const QString &formName, const QString &tableName) const = 0;
    virtual std::optional<ReportTableNames> loadFormAndTableNames(qint64 tableId) const = 0;
    virtual std::optional<TableFormulaLayout> loadTableFormulaLayout(qint64 tableId) const = 0;
    virtual FormulaCellValues loadCellValues(qint64 hospitalId, qint64 tableId, int year) const = 0;
    virtual FormulaCellValues loadCellValuesSummedForHospitals(const QList<qint64> &hospitalIds, qint64 tableId,
                                                               int year) const = 0;
    virtual FormulaCellValues loadSummaryCellValues(qint64 summaryReportId, qint64 tableId, int year) const = 0;
    // One after the other, added key by key.
    FormulaCellValues loadSummaryCellValuesSummed(const QList<qint64> &summaryReportIds, qint64 tableId,
                                                  int year) const;
    // Each organisation's own values of the table from one grouped read;
    // organisations without a stored cell are absent. With onlyKeys, only
    // those cells ("<column>_<row>") are answered.
    virtual QHash<qint64, FormulaCellValues> loadCellValuesByHospital(
        const QList<qint64> &hospitalIds, qint64 tableId, int year,
        const std::optional<QSet<QString>> &onlyKeys = std::nullopt) const = 0;
};
