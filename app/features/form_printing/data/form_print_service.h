#pragma once

#include "shared/services/formula/table_formula_bundle_store.h"
#include "features/form_printing/data/form_data_print_store.h"
#include "features/form_printing/data/doc_to_docx_converter.h"
#include "features/form_printing/data/form_print_records.h"
#include "features/form_printing/domain/form_print_checksum.h"
#include "features/form_printing/domain/form_print_document_xml.h"

#include <QDateTime>
#include <functional>
#include <optional>

// The one entry of Word printing for the form entry, summary forms and
// calculated forms screens: prints a form with the stored figures of an
// organisation or of a summary report into its template. Synchronous (the
// callers run it on a worker); keeps no state between prints. It reads the
// figures only through the print store (and the debug print the tables'
// extents through the formula bundles of the form data store), so the same
// job works on the local year and through the server.
class FormPrintService {
public:
    FormPrintService(FormDataPrintStore &repository, TableFormulaBundleStore &bundles,
                     DocToDocxConverter converter = DocToDocxConverter());

    // Throws FormPrintException (message for the user), FormPrintCancelled,
    // or the store's and the package reader's own failures.
    FormPrintOutcome run(const FormPrintArgs &args) const;

    // The clock of the stamp; tests fix it.
    void setClockForTesting(std::function<QDateTime()> clock) { _clock = std::move(clock); }

private:
    FormDataPrintStore &_repository;
    TableFormulaBundleStore &_bundles;
    DocToDocxConverter _converter;
    std::function<QDateTime()> _clock;
};

// «<storage>/<year>/Report/<stem>.docx» (and ".doc") of an official printout,
// stem from «<form> <unit> <year>» (120 units at most).
QString resolveFormPrintOfficialDocxPath(const QString &formName, const QString &unitTitle,
                                         const QString &storageRoot, int year);
QString resolveFormPrintOfficialLegacyDocPath(const QString &formName, const QString &unitTitle,
                                              const QString &storageRoot, int year);
// The existing official printout (".docx" first, then ".doc"), none else.
std::optional<QString> findOfficialFormPrintDoc(const FormPrintArgs &args);

// «Внимание! После печати формы в нее были внесены изменения!»: a reopened
// official printout whose figures changed since.
QString formPrintOfficialChangedWarning();

// «Печать <form>: fills=…, записано=…, мимо сетки=…, таблиц Word=…[; мимо: …]».
QString formPrintFillLogLine(const QString &formName, int fills, int written, int missed, int wordTables,
                             const QList<FormPrintMissedCell> &missedCells);
