/*
 * Wraps Excel export work into jobs for a serial executor and turns each ending into a plain
 * result. The static builders only pack their arguments into a work function; nothing is read
 * until run() has submitted it and the job has opened the source. Inside the job, the service
 * lives as long as the source callback, and the work calls it with the progress and cancel
 * functions. Export failures come back as a notice in the result, so the UI side can handle them
 * like any other outcome.
 */
#include "features/form_transfer/presentation/form_excel_export_view_model.h"

#include "core/async/serial_executor.h"
#include "core/utils/app_error.h"
#include "shared/services/logging/app_logger.h"

FormExcelExportViewModel::FormExcelExportViewModel(std::shared_ptr<SerialExecutor> executor,
                                                   FormExcelSourceAccess source)
    : _executor(std::move(executor)), _source(std::move(source))
{
}

QFuture<FormExcelJobResult> FormExcelExportViewModel::run(FormExcelWork work, FormExcelProgress progress,
                                                          FormExcelCancelled isCancelled, QString logLabel,
                                                          QString logTag) const
{
    // Everything is captured by value and this is not captured, so the job does not depend on the
    // view model or the caller's arguments still existing when its turn comes.
    return _executor->submit([source = _source, work = std::move(work), progress = std::move(progress),
                              isCancelled = std::move(isCancelled), logLabel = std::move(logLabel),
                              logTag = std::move(logTag)]() -> FormExcelJobResult {
        FormExcelJobResult r;
        try {
            // The callback writes to r and reads the captures by reference, so source has to call
            // it before returning. The service refers to s and ends with the callback, so work
            // must not keep it.
            source([&](FormExcelExportSource &s) {
                FormExcelExportService service(s);
                r.product = work(service, progress, isCancelled);
            });
            // Cancelled after the last step: nothing is delivered, nothing said.
            if (isCancelled())
                r.product.reset();
        } catch (const FormExcelExportCancelled &) {
            // A cancel that interrupts the work is told to the user but not logged as an error.
            r.product.reset();
            r.notice = QStringLiteral("Вывод в Excel прерван");
        } catch (const FormExcelExportException &e) {
            // The product may already be set if the exception came from source after the work had
            // returned; clearing it keeps a failed job from delivering anything.
            r.product.reset();
            AppLogger::instance().error(logLabel, logTag, e.message());
            // The export's own message is shown as it stands, while other exceptions get a prefix
            // that says which operation failed.
            r.notice = e.message();
        } catch (const std::exception &e) {
            r.product.reset();
            AppLogger::instance().error(logLabel, logTag, exceptionText(e));
            r.notice = QStringLiteral("Вывод в Excel: ") + exceptionText(e);
        }
        return r;
    });
}

FormExcelWork FormExcelExportViewModel::entireFormCurrentUnit(FormExcelDataSource dataSource, qint64 formId, QString formName,
                                                              QString unitTitle, int year,
                                                              std::optional<qint64> hospitalId,
                                                              std::optional<qint64> summaryReportId)
{
    // Copies all the arguments, because the function runs later on the worker, when the caller's
    // variables may be gone. Only workbook is filled; it stays empty if the service answers none.
    return [=](FormExcelExportService &service, const FormExcelProgress &progress,
               const FormExcelCancelled &isCancelled) {
        FormExcelExportProduct p;
        p.workbook = service.exportEntireFormCurrentUnit(
            dataSource, formId, formName, unitTitle, year,
            hospitalId, summaryReportId, progress, isCancelled);
        return p;
    };
}

FormExcelWork FormExcelExportViewModel::entireFormIncomingUnits(qint64 formId, QString formName,
                                                                QList<FormExcelIncomingUnit> units, int year)
{
    return [=](FormExcelExportService &service, const FormExcelProgress &progress,
               const FormExcelCancelled &isCancelled) {
        FormExcelExportProduct p;
        // Fills the list of workbooks instead of the single one, so the delivery has to look at
        // this field for a per-unit export.
        p.unitWorkbooks = service.exportEntireFormIncomingUnits(formId, formName, units, year, progress, isCancelled);
        return p;
    };
}

FormExcelWork FormExcelExportViewModel::tableByIncomingUnits(QString formName, qint64 tableId, QString tableName,
                                                             QList<FormExcelIncomingUnit> units, int year)
{
    return [=](FormExcelExportService &service, const FormExcelProgress &progress,
               const FormExcelCancelled &isCancelled) {
        FormExcelExportProduct p;
        // Covers several units but yields one workbook, so it is delivered like the export of a
        // single unit.
        p.workbook =
            service.exportTableByIncomingUnits(formName, tableId, tableName, units, year, progress, isCancelled);
        return p;
    };
}
