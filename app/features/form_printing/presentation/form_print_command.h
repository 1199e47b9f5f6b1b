#pragma once

#include "features/form_printing/data/form_print_records.h"
#include "features/form_printing/presentation/form_print_view_model.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// Asks where to save a document that no program opened (title, suggested
// file name); none when cancelled.
using FormPrintSaveDocument =
    std::function<std::optional<QString>(QWidget *, const QString &title, const QString &suggestedFileName)>;

// The print command as every form-level screen runs it: the confirmation of
// a first official printout, the progress dialog titled by kind with
// «Прервать», the job on a worker, and the outcome as a notice. A document no
// program opens is offered for saving. `args` carries no callbacks (the
// command sets them); `done` runs on the UI thread when the job has ended
// in any way (also when the user declined), unless the view is gone. The
// job is the printer's: the screen only asks, shows and saves.
void runFormPrintCommand(QWidget *view, const FormPrintViewModel &printer, FormPrintArgs args,
                         const QString &logLabel, const QString &logTag,
                         std::function<bool(QWidget *, const QString &formName)> confirmOfficial,
                         std::function<void()> done, FormPrintSaveDocument saveDocument = {});

// «Печать формы (черновая)», … by kind.
QString formPrintProgressTitle(FormPrintKind kind);

// True only for «Да» of the warning before the first official printout.
bool showFormPrintOfficialConfirmDialog(QWidget *parent, const QString &formName);
