/*
 * Runs the three Excel outputs of a summary-level screen on top of the common form export flow.
 * The output of the summary's own values enters that flow directly, while the two outputs by
 * organisation first load the composition through a shared step and go on in its callback. The
 * busy callback and the log tag travel with the commands through each stage. Loading and exporting
 * end after the starting function has returned, so the export callbacks copy what they need and
 * hold the screen through a QPointer.
 */
#include "features/summary_reports/presentation/summary_excel_exports.h"

#include "core/async/ui_async.h"
#include "features/form_transfer/presentation/form_excel_export_flow.h"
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
void withIncomingUnits(QWidget *view, const SummaryExcelExportsViewModel &exports,
                       const SummaryExcelTarget &target, const SummaryExcelCommands &commands,
                       std::function<void(const QList<FormExcelIncomingUnit> &)> then)
{
    if (commands.busy)
        commands.busy(true);
    // Copied because `commands` is only a reference, which may no longer be valid when the load
    // comes back.
    const auto busy = commands.busy;
    const QString tag = commands.logTag;
    orvanta::async::whenDone(
        exports.loadIncomingUnits(target.summaryReportId),
        view,
        [view, busy, then](const QList<FormExcelIncomingUnit> &units) {
            // With no organisations `then` is not called and no export flow starts, so the flag
            // raised above has to be lowered here.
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
    // The wording depends on the output alone: the table output asks for a table even when no form
    // has been chosen yet.
    OrvantaNotice::show(view, output == SummaryExcelOutput::tablePerIncomingUnit
                                  ? QStringLiteral("Сначала выберите таблицу")
                                  : QStringLiteral("Сначала выберите форму"));
}

void runSummaryExcelOutput(SummaryExcelOutput output, QWidget *view, const SummaryExcelExportsViewModel &exports,
                           const SummaryExcelTarget &target, const SummaryExcelCommands &commands)
{
    switch (output) {
    case SummaryExcelOutput::formOfSummary:
        exportSummaryFormToExcel(view, exports, target, commands);
        return;
    case SummaryExcelOutput::formPerIncomingUnit:
        exportSummaryFormPerIncomingUnit(view, exports, target, commands);
        return;
    case SummaryExcelOutput::tablePerIncomingUnit:
        exportSummaryTablePerIncomingUnit(view, exports, target, commands);
        return;
    }
}

SummaryExcelCommands summaryExcelCommands(QWidget *view, const QString &logTag,
                                          std::function<std::optional<QString>(QWidget *)> pickFolder,
                                          std::function<void(bool)> setBusy)
{
    // The commands are copied into callbacks that can run after the screen is gone; with the guard
    // a late change of the flag then does nothing. An empty `setBusy` is accepted as well.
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

void exportSummaryFormToExcel(QWidget *view, const SummaryExcelExportsViewModel &exports,
                              const SummaryExcelTarget &target, const SummaryExcelCommands &commands)
{
    // Cleaned parts "F1" and "North" give the stem "F1_North" and the file name "F1_North.xlsx".
    const QString stem = formStem(target) + QLatin1Char('_')
                         + sanitizeExportFileStem(target.unitTitle, QStringLiteral("summary"), 40);
    QPointer<QWidget> self(view);
    // No composition is read for this output, so the flag is not raised here but handed straight
    // to the flow.
    runFormExcelExportUi(
        exports.exports(),
        FormExcelExportViewModel::entireFormCurrentUnit(FormExcelDataSource::summary, target.formId, target.formName,
                                                        target.unitTitle, target.year, std::nullopt,
                                                        target.summaryReportId),
        [self, stem](const FormExcelExportProduct &made) {
            if (self)
                deliverFormExcelWorkbook(made.workbook, self, stem + QStringLiteral(".xlsx"), stem);
        },
        view, QStringLiteral("Вывод в Excel — вся форма"), commands.logTag, commands.busy);
}

void exportSummaryFormPerIncomingUnit(QWidget *view, const SummaryExcelExportsViewModel &exports,
                                      const SummaryExcelTarget &target, const SummaryExcelCommands &commands)
{
    QPointer<QWidget> self(view);
    // `target` and `commands` are captured by value, since the callback runs after this function
    // has returned and the caller's references may have ended.
    withIncomingUnits(view, exports, target, commands, [self, exports, target, commands](const auto &units) {
        // The folder is asked for only once the composition is known to have organisations. A
        // picker supplied by the screen comes first; the common directory picker stands in when
        // there is none.
        const std::optional<QString> folder =
            commands.pickFolder ? commands.pickFolder(self) : pickExcelExportDirectory(self);
        // The screen can disappear while the folder is being chosen, so the guard is checked
        // together with a cancelled choice. The flag is still up from reading the composition, and
        // the flow that would take it over is not reached on this path.
        if (!folder || !self) {
            if (commands.busy)
                commands.busy(false);
            return;
        }
        const QString dir = *folder;
        runFormExcelExportUi(
            exports.exports(),
            FormExcelExportViewModel::entireFormIncomingUnits(target.formId, target.formName, units, target.year),
            [self, dir](const FormExcelExportProduct &made) {
                if (self)
                    writeFormExcelUnitWorkbooks(self, dir, made.unitWorkbooks);
            },
            self, QStringLiteral("Вывод в Excel — входящие ЛПУ"), commands.logTag, commands.busy);
    });
}

void exportSummaryTablePerIncomingUnit(QWidget *view, const SummaryExcelExportsViewModel &exports,
                                       const SummaryExcelTarget &target, const SummaryExcelCommands &commands)
{
    // Checked before the composition is read, so without a table nothing is loaded and the busy
    // flag is not raised. The callback below dereferences `tableId` on the strength of this check.
    if (!target.tableId) {
        OrvantaNotice::show(view, QStringLiteral("Сначала выберите таблицу"));
        return;
    }
    QPointer<QWidget> self(view);
    withIncomingUnits(view, exports, target, commands, [self, exports, target, commands](const auto &units) {
        // The form and the table name the file here, not the summary's title, as the organisations
        // share one workbook.
        const QString stem = formStem(target) + QLatin1Char('_')
                             + sanitizeExportFileStem(target.tableName, QStringLiteral("table"), 40);
        runFormExcelExportUi(
            exports.exports(),
            FormExcelExportViewModel::tableByIncomingUnits(target.formName, *target.tableId, target.tableName, units,
                                                           target.year),
            [self, stem](const FormExcelExportProduct &made) {
                if (self)
                    deliverFormExcelWorkbook(made.workbook, self, stem + QStringLiteral(".xlsx"), stem,
                                             QStringLiteral("Выгрузить таблицу по входящим ЛПУ"));
            },
            self, QStringLiteral("Вывод в Excel — таблица по входящим"), commands.logTag, commands.busy);
    });
}
