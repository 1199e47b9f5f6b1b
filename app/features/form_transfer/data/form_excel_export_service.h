#pragma once

#include "core/utils/app_error.h"
#include "features/form_transfer/data/form_excel_export_source.h"

#include <functional>

// A failure of a workbook export, with the message for the user.
class FormExcelExportException : public AppError {
public:
    explicit FormExcelExportException(const QString &message) : AppError(message, AppError::Kind::State) {}
};

// Raised when the user cancels an export.
class FormExcelExportCancelled : public AppError {
public:
    FormExcelExportCancelled() : AppError(QStringLiteral("FormExcelExportCancelled"), AppError::Kind::State) {}
};

// Whether a current-unit export reads an organisation's values or a summary
// report's own (report id 0).
enum class FormExcelDataSource { hospital, summary };

// Builds report tables into table workbooks. Layouts and title cells are read
// once per table, whatever the number of units.
class FormExcelExportService {
public:
    using Progress = std::function<void(const QString &text, int done, int total)>;
    using Cancelled = std::function<bool()>;

    explicit FormExcelExportService(FormExcelExportSource &source) : _source(source) {}

    // Every table of the form for one organisation or summary report: one
    // workbook, a sheet per table.
    QByteArray exportEntireFormCurrentUnit(FormExcelDataSource dataSource, qint64 formId, const QString &formName,
                                           const QString &unitTitle, int year, std::optional<qint64> hospitalId,
                                           std::optional<qint64> summaryReportId, const Progress &onProgress = {},
                                           const Cancelled &isCancelled = {});
    // One table for every unit: one workbook, a sheet per unit.
    QByteArray exportTableByIncomingUnits(const QString &formName, qint64 tableId, const QString &tableName,
                                          const QList<FormExcelIncomingUnit> &units, int year,
                                          const Progress &onProgress = {}, const Cancelled &isCancelled = {});
    // One workbook per organisation (a sheet per table of the form) with the
    // organisation's stored values of the year; units without any sheet give
    // no workbook. Stems are distinct (without regard to case): a unit whose
    // stem another one already took gets its id appended, so no workbook
    // replaces another when they are written into one folder.
    QList<FormExcelUnitWorkbook> exportEntireFormIncomingUnits(qint64 formId, const QString &formName,
                                                              const QList<FormExcelIncomingUnit> &units, int year,
                                                              const Progress &onProgress = {},
                                                              const Cancelled &isCancelled = {});
    // The same for summary reports: the values of report id `reportId`.
    QList<FormExcelUnitWorkbook> exportEntireFormSummaryUnits(qint64 formId, const QString &formName,
                                                             const QList<FormExcelIncomingUnit> &units, qint64 reportId,
                                                             int year);

private:
    struct PreparedTable {
        FormExcelTableItem table;
        FormTableLayoutForEntry layout;
        QList<TableTitleCell> titles;
    };
    std::optional<PreparedTable> prepare(const FormExcelTableItem &table);
    static FormExcelSheetSpec sheet(const PreparedTable &p, const QString &sheetName, const QString &prefix,
                                    const QString &formName, CellValueMap values);

    QList<FormExcelUnitWorkbook> exportUnits(qint64 formId, const QString &formName,
                                             const QList<FormExcelIncomingUnit> &units, int year,
                                             const std::function<CellValueMap(qint64 unitId, qint64 tableId)> &values,
                                             const Progress &onProgress, const Cancelled &isCancelled);

    FormExcelExportSource &_source;
};
