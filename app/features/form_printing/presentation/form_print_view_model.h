#pragma once

#include "features/form_printing/data/form_print_records.h"

#include <QFuture>
#include <QString>
#include <memory>

class FormDataPrintStore;
class SerialExecutor;
class TableFormulaBundleStore;

// How one print job ended: the outcome when it ran to its end, else why not.
struct FormPrintJobResult {
    enum class Kind {
        done,
        cancelled,
        // The print's own refusal; the message is for the user as it stands.
        printFailure,
        // A store's or the document's failure; the message is its text.
        otherFailure,
    } kind = Kind::done;
    FormPrintOutcome outcome;
    QString message;
};

// The store side of the print command: the print and formula bundle stores
// of the year, used on the year pair's executor, the one thread they are
// used on. Copies share them; a copy may outlive the screen that made it.
class FormPrintViewModel {
public:
    FormPrintViewModel(std::shared_ptr<SerialExecutor> executor, std::shared_ptr<FormDataPrintStore> prints,
                       std::shared_ptr<TableFormulaBundleStore> bundles);

    // A first official printout asks before it is made; a stored one is
    // reopened without asking.
    static bool asksBeforePrinting(const FormPrintArgs &args);

    // Runs the print on the worker; `args.onProgress` is called and
    // `args.isCancelled` asked there. A failed print is a result of its own
    // kind; the future holds a failure only when the executor refused the job.
    QFuture<FormPrintJobResult> print(FormPrintArgs args) const;

private:
    std::shared_ptr<SerialExecutor> _executor;
    std::shared_ptr<FormDataPrintStore> _prints;
    std::shared_ptr<TableFormulaBundleStore> _bundles;
};
