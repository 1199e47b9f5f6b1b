#include "features/summary_reports/presentation/summary_excel_exports.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "features/form_data_entry/data/form_data_entry_repository.h"
#include "features/summary_reports/data/summary_reports_repository.h"
#include "features/form_transfer/data/form_excel_export_service.h"
#include "features/form_transfer/data/repository_form_excel_export_source.h"
#include "features/form_transfer/presentation/form_excel_export_flow.h"
#include "shared/app/app_context.h"
#include "shared/app/repository_builder.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/services/export/export_text_cleaners.h"
#include "shared/services/logging/app_logger.h"

#include <QPointer>
#include <QWidget>

namespace {

QString formStem(const SummaryExcelTarget &t)
{
    return sanitizeExportFileStem(t.formName, QStringLiteral("form"), 40);
}

// The composition's organisations are read off the UI thread; `then` runs on
// it with them, while the view is still there. The screen is busy from the
// read to the end of the export: `then` lowers the flag where it stops
// before the export flow takes it over. A failed read is logged and said.
void withIncomingUnits(QWidget *view, const std::shared_ptr<const AppContext> &context,
                       const SummaryExcelTarget &target, const SummaryExcelCommands &commands,
                       std::function<void(const QList<FormExcelIncomingUnit> &)> then)
{
    if (commands.busy)
        commands.busy(true);
    const auto summaries = context->get<RepositoryBuilder<SummaryReportsRepository>>();
    const qint64 report = target.summaryReportId;
    const auto busy = commands.busy;
    const QString tag = commands.logTag;
    orvanta::async::whenDone(
        context->get<SerialExecutor>()->submit([summaries, report] {
            QList<FormExcelIncomingUnit> units;
            for (const SummaryIncludedHospital &h : summaries->build()->loadSummaryIncludedHospitals(report))
                units.append(FormExcelIncomingUnit{h.id, h.title});
            return units;
        }),
        view,
        [view, busy, then](const QList<FormExcelIncomingUnit> &units) {
            if (units.isEmpty()) {
                if (busy)
                    busy(false);
                OrvantaNotice::show(view, QStringLiteral("В своде нет входящих ЛПУ"));
                return;
            }
            then(units);
        },
        [view, busy, tag](const QString &message) {
            if (busy)
                busy(false);
            AppLogger::instance().error(QStringLiteral("Состав свода для вывода в Excel"), tag, message);
            OrvantaNotice::show(view, QStringLiteral("Вывод в Excel: ") + message);
        });
}

} // namespace

void sayWhatToChooseFirst(QWidget *view, SummaryExcelOutput output)
{
    OrvantaNotice::show(view, output == SummaryExcelOutput::tablePerIncomingUnit
                                  ? QStringLiteral("Сначала выберите таблицу")
                                  : QStringLiteral("Сначала выберите форму"));
}

void runSummaryExcelOutput(SummaryExcelOutput output, QWidget *view, const std::shared_ptr<const AppContext> &context,
                           const SummaryExcelTarget &target, const SummaryExcelCommands &commands)
{
    switch (output) {
    case SummaryExcelOutput::formOfSummary:
        exportSummaryFormToExcel(view, context, target, commands);
        return;
    case SummaryExcelOutput::formPerIncomingUnit:
        exportSummaryFormPerIncomingUnit(view, context, target, commands);
        return;
    case SummaryExcelOutput::tablePerIncomingUnit:
        exportSummaryTablePerIncomingUnit(view, context, target, commands);
        return;
    }
}

SummaryExcelCommands summaryExcelCommands(QWidget *view, const QString &logTag,
                                          std::function<std::optional<QString>(QWidget *)> pickFolder,
                                          std::function<void(bool)> setBusy)
{
    QPointer<QWidget> self(view);
    SummaryExcelCommands c;
    c.logTag = logTag;
    c.pickFolder = std::move(pickFolder);
    c.busy = [self, setBusy = std::move(setBusy)](bool busy) {
        if (self && setBusy)
            setBusy(busy);
    };
    return c;
}

void exportSummaryFormToExcel(QWidget *view, const std::shared_ptr<const AppContext> &context,
                              const SummaryExcelTarget &target, const SummaryExcelCommands &commands)
{
    const QString stem = formStem(target) + QLatin1Char('_')
                         + sanitizeExportFileStem(target.unitTitle, QStringLiteral("summary"), 40);
    const auto forms = context->get<RepositoryBuilder<FormDataEntryRepository>>();
    const auto prints = context->get<RepositoryBuilder<FormDataPrintStore>>();
    QPointer<QWidget> self(view);
    runFormExcelExportUi(
        [forms, prints, target, stem, self](const FormExcelProgress &progress,
                                    const FormExcelCancelled &isCancelled) -> std::function<void()> {
            const auto store = forms->build();
            const auto titles = prints->build();
            RepositoryFormExcelExportSource source(*store, *titles);
            const QByteArray bytes = FormExcelExportService(source).exportEntireFormCurrentUnit(
                FormExcelDataSource::summary, target.formId, target.formName, target.unitTitle, target.year,
                std::nullopt, target.summaryReportId, progress, isCancelled);
            return [self, bytes, stem] {
                if (self)
                    deliverFormExcelWorkbook(bytes, self, stem + QStringLiteral(".xlsx"), stem);
            };
        },
        view, context->get<SerialExecutor>(), QStringLiteral("Вывод в Excel — вся форма"), commands.logTag,
        commands.busy);
}

void exportSummaryFormPerIncomingUnit(QWidget *view, const std::shared_ptr<const AppContext> &context,
                                      const SummaryExcelTarget &target, const SummaryExcelCommands &commands)
{
    QPointer<QWidget> self(view);
    withIncomingUnits(view, context, target, commands, [self, context, target, commands](const auto &units) {
        const std::optional<QString> folder =
            commands.pickFolder ? commands.pickFolder(self) : pickExcelExportDirectory(self);
        if (!folder || !self) {
            if (commands.busy)
                commands.busy(false);
            return;
        }
        const auto forms = context->get<RepositoryBuilder<FormDataEntryRepository>>();
        const auto prints = context->get<RepositoryBuilder<FormDataPrintStore>>();
        const QString dir = *folder;
        runFormExcelExportUi(
            [forms, prints, target, units, dir, self](const FormExcelProgress &progress,
                                              const FormExcelCancelled &isCancelled) -> std::function<void()> {
                const auto store = forms->build();
                const auto titles = prints->build();
                RepositoryFormExcelExportSource source(*store, *titles);
                const QList<FormExcelUnitWorkbook> books = FormExcelExportService(source).exportEntireFormIncomingUnits(
                    target.formId, target.formName, units, target.year, progress, isCancelled);
                return [self, dir, books] {
                    if (self)
                        writeFormExcelUnitWorkbooks(self, dir, books);
                };
            },
            self, context->get<SerialExecutor>(), QStringLiteral("Вывод в Excel — входящие ЛПУ"), commands.logTag,
            commands.busy);
    });
}

void exportSummaryTablePerIncomingUnit(QWidget *view, const std::shared_ptr<const AppContext> &context,
                                       const SummaryExcelTarget &target, const SummaryExcelCommands &commands)
{
    if (!target.tableId) {
        OrvantaNotice::show(view, QStringLiteral("Сначала выберите таблицу"));
        return;
    }
    QPointer<QWidget> self(view);
    withIncomingUnits(view, context, target, commands, [self, context, target, commands](const auto &units) {
        const QString stem = formStem(target) + QLatin1Char('_')
                             + sanitizeExportFileStem(target.tableName, QStringLiteral("table"), 40);
        const auto forms = context->get<RepositoryBuilder<FormDataEntryRepository>>();
        const auto prints = context->get<RepositoryBuilder<FormDataPrintStore>>();
        runFormExcelExportUi(
            [forms, prints, target, units, stem, self](const FormExcelProgress &progress,
                                               const FormExcelCancelled &isCancelled) -> std::function<void()> {
                const auto store = forms->build();
                const auto titles = prints->build();
                RepositoryFormExcelExportSource source(*store, *titles);
                const QByteArray bytes = FormExcelExportService(source).exportTableByIncomingUnits(
                    target.formName, *target.tableId, target.tableName, units, target.year, progress, isCancelled);
                return [self, bytes, stem] {
                    if (self)
                        deliverFormExcelWorkbook(bytes, self, stem + QStringLiteral(".xlsx"), stem,
                                                 QStringLiteral("Выгрузить таблицу по входящим ЛПУ"));
                };
            },
            self, context->get<SerialExecutor>(), QStringLiteral("Вывод в Excel — таблица по входящим"),
            commands.logTag, commands.busy);
    });
}
