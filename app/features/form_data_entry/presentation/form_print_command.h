#pragma once

#include "features/form_printing/data/form_print_records.h"

#include <functional>
#include <memory>

class FormDataEntryRepository;
class QWidget;

// The print command as every form-level screen runs it: the confirmation of
// a first official printout, the progress dialog titled by kind with
// «Прервать», the job on a worker, and the outcome as a notice. A document no
// program opens is offered for saving. `args` carries no callbacks (the
// command sets them); `done` runs on the UI thread when the job has ended
// in any way (also when the user declined), unless the view is gone.
void runFormPrintCommand(QWidget *view, std::shared_ptr<FormDataEntryRepository> repository, FormPrintArgs args,
                         const QString &logLabel, const QString &logTag, std::function<void()> done);

// «Печать формы (черновая)», … by kind.
QString formPrintProgressTitle(FormPrintKind kind);

// True only for «Да» of the warning before the first official printout.
bool showFormPrintOfficialConfirmDialog(QWidget *parent, const QString &formName);
