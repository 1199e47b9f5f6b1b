#pragma once

#include "features/summary_reports/presentation/summary_excel_exports_view_model.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// What a summary-level screen (the summary report forms and the calculated
// forms) passes to its three Excel outputs: the chosen form and table of one
// summary report.
struct SummaryExcelTarget {
    qint64 summaryReportId = 0;
    // «свод <id>» when the report has no title.
    QString unitTitle;
    qint64 formId = 0;
    QString formName;
    std::optional<qint64> tableId;
    QString tableName;
    int year = 0;
};

struct SummaryExcelCommands {
    QString logTag;
    // Raised while the command runs, lowered when it has ended in any way.
    std::function<void(bool)> busy;
    // The folder for per-organisation workbooks; none when cancelled.
    std::function<std::optional<QString>(QWidget *)> pickFolder;
};

// The three outputs of a summary-level screen's «Вывод в Excel» menu.
enum class SummaryExcelOutput {
    formOfSummary,        // «Вся форма по тек. ЛПУ/своду»
    formPerIncomingUnit,  // «Вся форма по входящим ЛПУ/сводам»
    tablePerIncomingUnit, // «Таблица по входящим ЛПУ/сводам»
};

// The screen's choice as an output's target. With nothing chosen that the
// output needs («Сначала выберите форму» / «… таблицу») it says so over
// `view` and answers none. `Selection` has `form.id`, `form.formName` and an
// optional `table` with `id` and `tableName`.
template <class Selection, class UnitTitle>
std::optional<SummaryExcelTarget> summaryExcelTarget(QWidget *view, SummaryExcelOutput output,
                                                     const std::optional<Selection> &selection,
                                                     std::optional<qint64> summaryReportId, std::optional<int> year,
                                                     const UnitTitle &unitTitle);

// Runs one output for its target; `commands.busy` follows it to its end.
void runSummaryExcelOutput(SummaryExcelOutput output, QWidget *view, const SummaryExcelExportsViewModel &exports,
                           const SummaryExcelTarget &target, const SummaryExcelCommands &commands);

// A screen's commands: `setBusy` is called only while `view` is still there.
SummaryExcelCommands summaryExcelCommands(QWidget *view, const QString &logTag,
                                          std::function<std::optional<QString>(QWidget *)> pickFolder,
                                          std::function<void(bool)> setBusy);

// «Вся форма по тек. ЛПУ/своду»: one workbook of the summary's own values,
// a sheet per table, opened or saved.
void exportSummaryFormToExcel(QWidget *view, const SummaryExcelExportsViewModel &exports,
                              const SummaryExcelTarget &target, const SummaryExcelCommands &commands);
// «Вся форма по входящим ЛПУ/сводам»: a workbook per organisation of the
// summary's composition, written into a chosen folder.
void exportSummaryFormPerIncomingUnit(QWidget *view, const SummaryExcelExportsViewModel &exports,
                                      const SummaryExcelTarget &target, const SummaryExcelCommands &commands);
// «Таблица по входящим ЛПУ/сводам»: one workbook, a sheet per organisation.
void exportSummaryTablePerIncomingUnit(QWidget *view, const SummaryExcelExportsViewModel &exports,
                                       const SummaryExcelTarget &target, const SummaryExcelCommands &commands);

// Says over `view` what to choose first for an output.
void sayWhatToChooseFirst(QWidget *view, SummaryExcelOutput output);

template <class Selection, class UnitTitle>
std::optional<SummaryExcelTarget> summaryExcelTarget(QWidget *view, SummaryExcelOutput output,
                                                     const std::optional<Selection> &selection,
                                                     std::optional<qint64> summaryReportId, std::optional<int> year,
                                                     const UnitTitle &unitTitle)
{
    const bool needsTable = output == SummaryExcelOutput::tablePerIncomingUnit;
    if (!selection || !summaryReportId || !year || (needsTable && !selection->table)) {
        sayWhatToChooseFirst(view, output);
        return std::nullopt;
    }
    SummaryExcelTarget t;
    t.summaryReportId = *summaryReportId;
    t.unitTitle = unitTitle();
    t.formId = selection->form.id;
    t.formName = selection->form.formName;
    if (selection->table) {
        t.tableId = selection->table->id;
        t.tableName = selection->table->tableName;
    }
    t.year = *year;
    return t;
}
