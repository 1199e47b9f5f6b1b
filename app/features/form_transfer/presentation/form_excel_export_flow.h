#pragma once

#include "features/form_transfer/domain/form_excel_sheet_records.h"
#include "shared/data/form_entry_controls_check_progress.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class SerialExecutor;

// The export flow the form-level screens share: the job runs on a worker
// under the progress dialog with «Прервать»; what it returns is delivered on
// the UI thread (a workbook opened or saved, per-unit workbooks written).
using FormExcelProgress = std::function<void(const QString &text, int done, int total)>;
using FormExcelCancelled = std::function<bool()>;
// Runs on a worker; answers the delivery step to run on the UI thread (empty: nothing to deliver).
using FormExcelJob = std::function<std::function<void()>(const FormExcelProgress &, const FormExcelCancelled &)>;

// busy(true) at the start, busy(false) when the job has ended in any way. The
// job runs on the year pair's executor.
void runFormExcelExportUi(const FormExcelJob &job, QWidget *view, std::shared_ptr<SerialExecutor> executor,
                          const QString &dialogTitle, const QString &logTag,
                          std::function<void(bool)> busy);

// Opens the workbook with the desktop's program, else offers the save dialog.
// Answers the notice shown (none when the user cancelled).
std::optional<QString> deliverFormExcelWorkbook(const QByteArray &bytes, QWidget *view, const QString &fileName,
                                                const QString &stem,
                                                const QString &dialogTitle = QStringLiteral("Выгрузить в Excel"),
                                                bool showNotice = true);

// «Каталог для книг Excel»; none when cancelled.
std::optional<QString> pickExcelExportDirectory(QWidget *view);

// Writes «<stem>.xlsx» per workbook into the folder; stops at the first
// failure. Answers the notice: the failure, or the count of files written.
QString writeFormExcelUnitWorkbooks(QWidget *view, const QString &folder, const QList<FormExcelUnitWorkbook> &workbooks);
