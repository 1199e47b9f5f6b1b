#pragma once

#include "features/form_transfer/domain/form_excel_sheet_records.h"
#include "features/form_transfer/presentation/form_excel_export_view_model.h"
#include "shared/data/form_entry_controls_check_progress.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// Hands what an export made to the user on the UI thread (a workbook opened
// or saved, per-unit workbooks written); called only while the view is there.
using FormExcelDelivery = std::function<void(const FormExcelExportProduct &)>;

// The export flow the form-level screens share: the work runs on the
// exports' worker under the progress dialog with «Прервать»; what it made is
// delivered. busy(true) at the start, busy(false) when the job has ended in
// any way.
void runFormExcelExportUi(const FormExcelExportViewModel &exports, FormExcelWork work, FormExcelDelivery deliver,
                          QWidget *view, const QString &dialogTitle, const QString &logTag,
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
