/*
 * Runs the print service as a job on an executor and translates the exceptions it expects into a
 * result kind and message, so the caller handles cancellation and failure as ordinary values.
 */
#include "features/form_printing/presentation/form_print_view_model.h"

#include "core/async/serial_executor.h"
#include "core/utils/app_error.h"
#include "features/form_printing/data/form_print_service.h"

FormPrintViewModel::FormPrintViewModel(std::shared_ptr<SerialExecutor> executor,
                                       std::shared_ptr<FormDataPrintStore> prints,
                                       std::shared_ptr<TableFormulaBundleStore> bundles)
    : _executor(std::move(executor)), _prints(std::move(prints)), _bundles(std::move(bundles))
{
}

bool FormPrintViewModel::asksBeforePrinting(const FormPrintArgs &args)
{
    // The search for an existing official document runs only for the official kind; finding one
    // means no question.
    return args.kind == FormPrintKind::official && !findOfficialFormPrintDoc(args);
}

QFuture<FormPrintJobResult> FormPrintViewModel::print(FormPrintArgs args) const
{
    // Copies of the shared pointers are captured instead of this, so a queued job stays valid
    // after the view model is gone.
    return _executor->submit([prints = _prints, bundles = _bundles, args = std::move(args)]() -> FormPrintJobResult {
        FormPrintJobResult r;
        // Handlers are tried in order, so the general std::exception one must stay last. On
        // success only outcome is set and kind keeps its default.
        try {
            r.outcome = FormPrintService(*prints, *bundles).run(args);
        } catch (const FormPrintCancelled &) {
            r.kind = FormPrintJobResult::Kind::cancelled;
        } catch (const FormPrintException &e) {
            r.kind = FormPrintJobResult::Kind::printFailure;
            r.message = e.message();
        } catch (const std::exception &e) {
            r.kind = FormPrintJobResult::Kind::otherFailure;
            r.message = exceptionText(e);
        }
        return r;
    });
}
