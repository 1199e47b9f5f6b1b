#pragma once

#include "features/form_printing/data/form_print_records.h"

#include <functional>
#include <memory>
#include <optional>

class FormDataPrintStore;
class TableFormulaBundleStore;
class QWidget;
class SerialExecutor;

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
// job runs on the year pair's executor, the one thread its stores are used on.
void runFormPrintCommand(QWidget *view, std::shared_ptr<SerialExecutor> executor,
                         std::shared_ptr<FormDataPrintStore> repository,
                         std::shared_ptr<TableFormulaBundleStore> bundles, FormPrintArgs args,
                         const QString &logLabel, const QString &logTag,
                         std::function<bool(QWidget *, const QString &formName)> confirmOfficial,
                         std::function<void()> done, FormPrintSaveDocument saveDocument = {});

// «Печать формы (черновая)», … by kind.
QString formPrintProgressTitle(FormPrintKind kind);

// True only for «Да» of the warning before the first official printout.
bool showFormPrintOfficialConfirmDialog(QWidget *parent, const QString &formName);
