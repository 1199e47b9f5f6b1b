/*
 * Answers report-table lookups and cell reads from two local databases, behind the same interface
 * the indicator calculation uses for any source. Both databases are bound at construction and
 * cannot be swapped afterwards, so other databases need a new object.
 */
#pragma once

#include "core/database/local_database.h"
#include "features/indicators/data/report_cell_data_support.h"

// On a year's main database and the active report level's user data (both borrowed).
class LocalReportCellDataSupport : public ReportCellDataSupport {
public:
    // Both parameters have the same type, so swapped arguments still compile: main comes first,
    // user data second.
    LocalReportCellDataSupport(LocalDatabase &main, LocalDatabase &userData) : _main(main), _userData(userData) {}

    std::optional<qint64> findTableId(const QString &formName, const QString &tableName) const override;
    std::optional<ReportTableNames> loadFormAndTableNames(qint64 tableId) const override;
    std::optional<TableFormulaLayout> loadTableFormulaLayout(qint64 tableId) const override;
    FormulaCellValues loadCellValues(qint64 hospitalId, qint64 tableId, int year) const override;
    FormulaCellValues loadCellValuesSummedForHospitals(const QList<qint64> &hospitalIds, qint64 tableId,
                                                       int year) const override;
    FormulaCellValues loadSummaryCellValues(qint64 summaryReportId, qint64 tableId, int year) const override;
    // The default for onlyKeys lives on the base declaration; calls through this type must pass
    // it.
    QHash<qint64, FormulaCellValues> loadCellValuesByHospital(const QList<qint64> &hospitalIds, qint64 tableId, int year,
                                                              const std::optional<QSet<QString>> &onlyKeys) const override;

private:
    LocalDatabase &_main;
    LocalDatabase &_userData;
};
