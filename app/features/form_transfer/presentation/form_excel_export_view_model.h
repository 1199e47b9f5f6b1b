#pragma once

#include "features/form_transfer/data/form_excel_export_service.h"
#include "features/form_transfer/domain/form_excel_sheet_records.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class SerialExecutor;

using FormExcelProgress = std::function<void(const QString &text, int done, int total)>;
using FormExcelCancelled = std::function<bool()>;

// What an export made: one workbook, or a workbook per organisation.
struct FormExcelExportProduct {
    QByteArray workbook;
    QList<FormExcelUnitWorkbook> unitWorkbooks;
};

// Runs on the worker with the export service over the caller's stores.
using FormExcelWork =
    std::function<FormExcelExportProduct(FormExcelExportService &, const FormExcelProgress &, const FormExcelCancelled &)>;

// Opens the stores an export reads, on the worker, and hands their export
// source to `use` for the length of one job.
using FormExcelSourceAccess = std::function<void(const std::function<void(FormExcelExportSource &)> &use)>;

// How one export ended: the product when it ran to its end and was not
// cancelled meanwhile; the notice when it was stopped or failed.
struct FormExcelJobResult {
    std::optional<FormExcelExportProduct> product;
    std::optional<QString> notice;
};

// The store side of the Excel outputs of the form-level screens: the export
// source of the caller's stores, read on the year pair's executor, the one
// thread they are used on. Copies share them; a copy may outlive the screen
// that made it.
class FormExcelExportViewModel {
public:
    FormExcelExportViewModel(std::shared_ptr<SerialExecutor> executor, FormExcelSourceAccess source);

    // `progress` may be called and `isCancelled` is asked on the worker. A
    // failure is logged under `logLabel`/`logTag` and becomes the notice; the
    // future holds a failure only when the executor refused the job.
    QFuture<FormExcelJobResult> run(FormExcelWork work, FormExcelProgress progress, FormExcelCancelled isCancelled,
                                    QString logLabel, QString logTag) const;

    // «Вся форма по тек. ЛПУ»: one workbook, a sheet per table, of an
    // organisation's values or a summary report's own.
    static FormExcelWork entireFormCurrentUnit(FormExcelDataSource dataSource, qint64 formId, QString formName, QString unitTitle,
                                               int year, std::optional<qint64> hospitalId,
                                               std::optional<qint64> summaryReportId);
    // «Вся форма по входящим ЛПУ»: a workbook per organisation.
    static FormExcelWork entireFormIncomingUnits(qint64 formId, QString formName, QList<FormExcelIncomingUnit> units,
                                                 int year);
    // «Таблица по входящим ЛПУ»: one workbook, a sheet per organisation.
    static FormExcelWork tableByIncomingUnits(QString formName, qint64 tableId, QString tableName,
                                              QList<FormExcelIncomingUnit> units, int year);

private:
    std::shared_ptr<SerialExecutor> _executor;
    FormExcelSourceAccess _source;
};
