#pragma once

#include "shared/services/formula/table_formula_bundle_store.h"
#include "features/form_data_entry/domain/report_control_evaluator.h"
#include "shared/data/form_entry_controls_check_progress.h"

#include <functional>
#include <optional>

// Checks whole forms against controls that span tables or forms: loads the
// figures of the tables the rules need (through the form data store, so the
// same check runs on the local year and through the server) and hands them
// to the evaluator. Synchronous; the callers run it on a worker. The tables
// are read in slices of several at once; cancellation takes effect between
// slices and before the evaluation.
class FormEntryControlsCheckService {
public:
    struct Request {
        QString formName;
        QString tableName;
        std::function<bool()> isCancelled;
        std::function<void(const FormEntryControlsCheckProgress &)> onProgress;
        QList<ReportControlRule> rules;
        QList<qint64> tableIds;
        int year = 0;
        // Exactly one of the two.
        std::optional<qint64> hospitalId;
        std::optional<qint64> summaryReportId;
    };

    FormEntryControlsCheckService(TableFormulaBundleStore &repository, ReportControlEvaluator evaluator)
        : _repository(repository), _evaluator(std::move(evaluator))
    {
    }

    QList<FormTableControlViolation> run(const Request &request) const;

private:
    TableFormulaBundleStore &_repository;
    ReportControlEvaluator _evaluator;
};

// Warnings (tag «FormControlsCheck») for every line that could not be computed.
void logFormControlEvaluationFailures(const QList<FormTableControlViolation> &violations);
// The warning text of one such line.
QString formControlEvaluationFailureText(const FormTableControlViolation &violation);
