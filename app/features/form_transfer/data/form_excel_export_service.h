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

// Builds report tables into table workbooks.
class FormExcelExportService {
public:
    using Progress = std::function<void(const QString &text, int done, int total)>;
    using Cancelled = std::function<bool()>;

    explicit FormExcelExportService(FormExcelExportSource &source) : _source(source) {}

    // One workbook per organisation (a sheet per table of the form) with the
    // organisation's stored values of the year; units without any sheet give
    // no workbook.
    QList<FormExcelUnitWorkbook> exportEntireFormIncomingUnits(qint64 formId, const QString &formName,
                                                              const QList<FormExcelIncomingUnit> &units, int year,
                                                              const Progress &onProgress = {},
                                                              const Cancelled &isCancelled = {});
    // The same for summary reports: the values of report id `reportId`.
    QList<FormExcelUnitWorkbook> exportEntireFormSummaryUnits(qint64 formId, const QString &formName,
                                                             const QList<FormExcelIncomingUnit> &units, qint64 reportId,
                                                             int year);

private:
    QList<FormExcelUnitWorkbook> exportUnits(qint64 formId, const QString &formName,
                                             const QList<FormExcelIncomingUnit> &units, int year,
                                             const std::function<CellValueMap(qint64 unitId, qint64 tableId)> &values,
                                             const Progress &onProgress, const Cancelled &isCancelled);

    FormExcelExportSource &_source;
};
