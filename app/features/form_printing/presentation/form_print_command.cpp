/*
 * Takes a print request from a screen through confirmation, a progress dialog and a background job
 * to a closing notice. runFormPrintCommand supplies default dialogs where the caller gave none,
 * links the dialog and the job through a shared cancel flag and a progress callback, and returns
 * without waiting for the result. The rest happens in two callbacks, one for a job result and one
 * for an error; each finishes the dialog, shows a message and calls done. View and dialog are held
 * through guarded pointers, since they may be destroyed meanwhile.
 */
#include "features/form_printing/presentation/form_print_command.h"

#include "core/async/ui_async.h"
#include "features/form_printing/data/form_print_service.h"
#include "shared/presentation/dialogs/form_entry_controls_progress_dialog.h"
#include "shared/platform/exclusive_file_picker_guard.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/logging/app_logger.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <atomic>

#include "shared/presentation/notice/orvanta_notice.h"

QString formPrintProgressTitle(FormPrintKind kind)
{
    switch (kind) {
    case FormPrintKind::draft:
        return QStringLiteral("Печать формы (черновая)");
    case FormPrintKind::debug:
        return QStringLiteral("Печать формы (отладочная)");
    case FormPrintKind::official:
        return QStringLiteral("Печать формы (для отчета)");
    case FormPrintKind::protocol:
        return QStringLiteral("Протокол печати");
    }
    // Reached only by a value outside the listed kinds. With no default label in the switch,
    // compilers can warn when a new kind lacks a title.
    return {};
}

// Blocks in a nested event loop until answered. Closing the window or pressing Escape rejects the
// dialog, so it counts as a refusal.
bool showFormPrintOfficialConfirmDialog(QWidget *parent, const QString &formName)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Внимание!"));
    dialog.setModal(true);
    // Layout, labels and buttons are children of the stack dialog and are deleted with it.
    auto *layout = new QVBoxLayout(&dialog);
    const auto addLine = [&](const QString &text, bool bold) {
        auto *label = new QLabel(text, &dialog);
        label->setWordWrap(true);
        label->setFixedWidth(480);
        if (bold) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
        }
        layout->addWidget(label);
    };
    addLine(QStringLiteral("Вы собрались вывести форму № %1 для отчета!").arg(formName), true);
    addLine(QStringLiteral("Не забывайте, что другой попытки распечатать эту форму у Вас НЕ будет..."), true);
    addLine(QStringLiteral("Если Вы измените данные в форме после ее печати в этом режиме, Вам придется объяснять эти "
                           "изменения при сдаче формы."),
            true);
    addLine(QStringLiteral("Печатать форму?"), false);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Да"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Нет"), QDialogButtonBox::RejectRole);
    // The button box only emits signals by role; without these two connections the buttons would
    // not end exec().
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog.exec() == QDialog::Accepted;
}

void runFormPrintCommand(QWidget *view, const FormPrintViewModel &printer, FormPrintArgs args,
                         const QString &logLabel, const QString &logTag,
                         std::function<bool(QWidget *, const QString &formName)> confirmOfficial,
                         std::function<void()> done, FormPrintSaveDocument saveDocument)
{
    if (!saveDocument) {
        saveDocument = [](QWidget *parent, const QString &title, const QString &suggested) -> std::optional<QString> {
            const auto picked = ExclusiveFilePickerGuard::run([&] {
                return QFileDialog::getSaveFileName(parent, title, suggested, QStringLiteral("Документ Word (*.docx)"));
            });
            // A picker that gave no result and an empty path from a cancelled file dialog both
            // become nullopt, the one sign of "not saved" the code below checks.
            if (!picked || picked->isEmpty())
                return std::nullopt;
            return *picked;
        };
    }
    // Read out here so that the result callback captures one bool instead of a copy of args.
    const bool protocol = args.kind == FormPrintKind::protocol;
    if (!confirmOfficial)
        confirmOfficial = &showFormPrintOfficialConfirmDialog;
    // The question comes before the dialog and the job exist, so a refusal has nothing to undo.
    // done still runs, letting the caller leave its busy state.
    if (FormPrintViewModel::asksBeforePrinting(args) && !confirmOfficial(view, args.formName)) {
        if (done)
            done();
        return;
    }
    // Written by the dialog's cancel handler and read by the job, hence atomic. Shared ownership
    // keeps the flag valid for whichever of the two lives longer.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    auto *dialog = new FormEntryControlsProgressDialog(formPrintProgressTitle(args.kind), [cancelled] { *cancelled = true; },
                                                       view);
    const auto post = FormEntryControlsProgressDialog::poster(dialog);
    // Both callbacks must be set before print() is called, because the job receives its own copy
    // of args. They capture the poster and the flag by value and never touch the dialog pointer
    // directly.
    args.onProgress = [post](const FormPrintProgress &p) { post({p.text, p.done, p.total}); };
    args.isCancelled = [cancelled] { return cancelled->load(); };
    dialog->open();
    // These pointers turn null when their widget is destroyed, and the callbacks below copy them,
    // so each use there is preceded by a check or passes the pointer on as a possible null parent.
    QPointer<FormEntryControlsProgressDialog> dialogGuard(dialog);
    QPointer<QWidget> viewGuard(view);
    orvanta::async::whenDone(
        printer.print(args),
        view,
        [=](FormPrintJobResult r) {
            if (dialogGuard)
                dialogGuard->finish();
            QString message;
            // Both failure kinds are logged, but only otherFailure gets the operation's name in
            // front, while a printFailure message is shown as it is.
            switch (r.kind) {
            case FormPrintJobResult::Kind::cancelled:
                message = QStringLiteral("Печать формы прервана");
                break;
            case FormPrintJobResult::Kind::printFailure:
                AppLogger::instance().error(logLabel, logTag, r.message);
                message = r.message;
                break;
            case FormPrintJobResult::Kind::otherFailure:
                AppLogger::instance().error(logLabel, logTag, r.message);
                message = QStringLiteral("Печать формы: ") + r.message;
                break;
            case FormPrintJobResult::Kind::done:
                if (!r.outcome.unopenedBytes.isEmpty()) {
                    // Nothing opens .docx here: the document is offered for saving instead.
                    const auto picked =
                        saveDocument(viewGuard, protocol ? QStringLiteral("Сохранить протокол")
                                                         : QStringLiteral("Сохранить документ"),
                                     r.outcome.suggestedFileName);
                    // Declining to save is reported as the failure to open, since the user would
                    // otherwise end up without a document and without a reason.
                    if (!picked) {
                        message = protocol
                            ? QStringLiteral("Не удалось открыть протокол программой по умолчанию для .docx")
                            : QStringLiteral("Не удалось открыть документ программой по умолчанию для .docx");
                    } else if (const auto failure = writeDocxBytesToPath(
                                   r.outcome.unopenedBytes, withRequiredSuffix(*picked, QStringLiteral(".docx")))) {
                        // The write returns a text only when it failed, and that text becomes the
                        // notice.
                        message = *failure;
                    } else {
                        // The suffix is applied the same way as for the write, so the notice names
                        // the path actually used.
                        message = QStringLiteral("Документ сохранён: %1")
                                      .arg(withRequiredSuffix(*picked, QStringLiteral(".docx")));
                    }
                } else if (r.outcome.officialChanged) {
                    message = formPrintOfficialChangedWarning();
                } else {
                    message = QStringLiteral("Печать формы завершена. Документ открыт программой по умолчанию для .docx.");
                }
                break;
            }
            // Checked here, after any save dialog: its event loop may have run long enough for the
            // view to be destroyed.
            if (viewGuard)
                OrvantaNotice::show(viewGuard, message);
            if (done)
                done();
        },
        [=](const QString &error) {
            // Serves errors delivered outside a job result. Failures that print() catches arrive
            // in the callback above with their own kind.
            if (dialogGuard)
                dialogGuard->finish();
            if (viewGuard)
                OrvantaNotice::show(viewGuard, QStringLiteral("Печать формы: ") + error);
            if (done)
                done();
        });
}
