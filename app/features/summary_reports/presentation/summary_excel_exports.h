#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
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

// «Вся форма по тек. ЛПУ/своду»: one workbook of the summary's own values,
// a sheet per table, opened or saved.
void exportSummaryFormToExcel(QWidget *view, const std::shared_ptr<const AppContext> &context,
                              const SummaryExcelTarget &target, const SummaryExcelCommands &commands);
// «Вся форма по входящим ЛПУ/сводам»: a workbook per organisation of the
// summary's composition, written into a chosen folder.
void exportSummaryFormPerIncomingUnit(QWidget *view, const std::shared_ptr<const AppContext> &context,
                                      const SummaryExcelTarget &target, const SummaryExcelCommands &commands);
// «Таблица по входящим ЛПУ/сводам»: one workbook, a sheet per organisation.
void exportSummaryTablePerIncomingUnit(QWidget *view, const std::shared_ptr<const AppContext> &context,
                                       const SummaryExcelTarget &target, const SummaryExcelCommands &commands);
