/*
 * Runs an Excel export for a screen and brings its outcome to the user. The job is started under a
 * progress dialog and control returns at once; when the job ends, the dialog is closed, a notice
 * is shown if there is one, and the product goes to the delivery callback. The other functions are
 * steps such a delivery can use: opening or saving one workbook, picking a folder, writing a
 * series of files. The view may be destroyed while a job or a file dialog is running, so both
 * long-running functions watch it through a QPointer.
 */
#include "features/form_transfer/presentation/form_excel_export_flow.h"

#include "core/async/ui_async.h"
#include "shared/platform/exclusive_file_picker_guard.h"
#include "shared/presentation/dialogs/form_entry_controls_progress_dialog.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/services/export/export_file_service.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <atomic>

void runFormExcelExportUi(const FormExcelExportViewModel &exports, FormExcelWork work, FormExcelDelivery deliver,
                          QWidget *view, const QString &dialogTitle, const QString &logTag,
                          std::function<void(bool)> busy)
{
    if (busy)
        busy(true);
    // busy(true) has already gone out, so this early return has to take it back, or the screen
    // would stay busy with no job running.
    if (!view || !view->isVisible()) {
        if (busy)
            busy(false);
        return;
    }
    // Set by the dialog's cancel action and read by the job on the worker, hence atomic. Both
    // callbacks share ownership, so the flag outlives whichever side ends first.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    auto *dialog = new FormEntryControlsProgressDialog(dialogTitle, [cancelled] { *cancelled = true; }, view);
    const auto post = FormEntryControlsProgressDialog::poster(dialog);
    dialog->open();
    // The dialog is a child of view and is destroyed with it, so the callbacks must test this
    // guard before touching it.
    QPointer<FormEntryControlsProgressDialog> dialogGuard(dialog);
    QPointer<QWidget> viewGuard(view);
    const FormExcelProgress progress = [post](const QString &t, int d, int n) { post({t, d, n}); };
    const FormExcelCancelled isCancelled = [cancelled] { return cancelled->load(); };
    const auto finish = [dialogGuard, busy] {
        if (dialogGuard)
            dialogGuard->finish();
        if (busy)
            busy(false);
    };
    orvanta::async::whenDone(
        exports.run(std::move(work), progress, isCancelled, dialogTitle, logTag),
        view,
        [viewGuard, dialogGuard, busy, deliver = std::move(deliver)](FormExcelJobResult r) {
            // The order matters: the progress dialog goes first so that it does not cover the
            // notice or a file dialog, and busy(false) comes last so that the screen still counts
            // as busy during the delivery.
            if (dialogGuard)
                dialogGuard->finish();
            if (r.notice && viewGuard)
                OrvantaNotice::show(viewGuard, *r.notice);
            if (r.product && deliver && viewGuard)
                deliver(*r.product);
            if (busy)
                busy(false);
        },
        [viewGuard, finish](const QString &error) {
            finish();
            if (viewGuard)
                OrvantaNotice::show(viewGuard, QStringLiteral("Вывод в Excel: ") + error);
        });
}

std::optional<QString> deliverFormExcelWorkbook(const QByteArray &bytes, QWidget *view, const QString &fileName,
                                                const QString &stem, const QString &dialogTitle, bool showNotice)
{
    QPointer<QWidget> guard(view);
    const auto [outcome, text] = runXlsxBytesExportFlow(
        fileName, stem,
        [guard](const QString &title, const QString &name) -> std::optional<QString> {
            const auto picked = ExclusiveFilePickerGuard::run([&] {
                return QFileDialog::getSaveFileName(guard, title, name, QStringLiteral("Книга Excel (*.xlsx)"));
            });
            // Qt answers an empty path when the user closes the save dialog; it is turned into
            // none here, the same answer as when the guard gives no result.
            if (!picked || picked->isEmpty())
                return std::nullopt;
            return *picked;
        },
        bytes, dialogTitle);
    std::optional<QString> notice;
    switch (outcome) {
    case XlsxBytesExportFlowOutcome::openedWithOsAssociation:
        // The openings of this text and of the saved one below are matched by the fill report
        // dialog, so they must change together.
        notice = QStringLiteral("Передача данных в Excel завершена. Книга открыта.");
        break;
    case XlsxBytesExportFlowOutcome::savedToPath:
        notice = QStringLiteral("Сохранено: %1").arg(text.value_or(QString()));
        break;
    case XlsxBytesExportFlowOutcome::cancelled:
        break;
    case XlsxBytesExportFlowOutcome::saveFailed:
        notice = text.value_or(QStringLiteral("Не удалось сохранить файл"));
        break;
    }
    // Tested again, because the view may have been destroyed while the save dialog was open.
    if (showNotice && notice && guard)
        OrvantaNotice::show(guard, *notice);
    return notice;
}

std::optional<QString> pickExcelExportDirectory(QWidget *view)
{
    const auto picked = ExclusiveFilePickerGuard::run(
        [&] { return QFileDialog::getExistingDirectory(view, QStringLiteral("Каталог для книг Excel")); });
    if (!picked || picked->isEmpty())
        return std::nullopt;
    return *picked;
}

QString writeFormExcelUnitWorkbooks(QWidget *view, const QString &folder, const QList<FormExcelUnitWorkbook> &workbooks)
{
    int written = 0;
    QString notice;
    for (const FormExcelUnitWorkbook &w : workbooks) {
        // A returned value means failure. Files written before it stay in the folder, and the
        // notice then carries the failure text without their count.
        if (const auto failure = writeExportBytesToPath(w.bytes, QDir(folder).filePath(w.fileStem + QStringLiteral(".xlsx")))) {
            notice = *failure;
            break;
        }
        ++written;
    }
    // An empty notice marks a run without failure. An empty list of workbooks also ends here, with
    // a count of 0.
    if (notice.isEmpty())
        notice = QStringLiteral("Передача данных в Excel завершена. Файлов: %1").arg(written);
    if (view)
        OrvantaNotice::show(view, notice);
    return notice;
}
