/*
 * Loads table figures in batches, gathers them by bundle key and passes them with the rules to the
 * evaluator in one call. Progress and cancellation go through optional callbacks in the request.
 * Violations come back as a list, which the logging function can then filter for lines that could
 * not be computed.
 */
#include "features/form_data_entry/data/form_entry_controls_check_service.h"

#include "shared/services/logging/app_logger.h"

#include <algorithm>

namespace {

// Steps of the loading part of the progress.
constexpr int kLoadSteps = 25;

} // namespace

QList<FormTableControlViolation> FormEntryControlsCheckService::run(const Request &request) const
{
    const auto report = [&](const QString &text, int done, int total) {
        if (request.onProgress)
            request.onProgress({text, done, total});
    };
    // Cancelling leaves by exception, so a caller never mistakes a partial check for an empty
    // result.
    const auto throwIfCancelled = [&] {
        if (request.isCancelled && request.isCancelled())
            throw FormEntryControlsCheckCancelled();
    };
    if (request.rules.isEmpty()) {
        report(QStringLiteral("Готово"), 1, 1);
        return {};
    }
    // The tables are read a slice at a time: a few requests through the
    // server, and still a moving progress bar and a prompt «Прервать».
    OrderedTableFormulaBundles bundles;
    const int n = int(request.tableIds.size());
    // Rounds up so that there are at most kLoadSteps reads: 60 tables give (60 + 24) / 25 = 3 per
    // slice, hence 20 reads. The minimum of 1 keeps the step positive.
    const int slice = std::max(1, (n + kLoadSteps - 1) / kLoadSteps);
    for (int i = 0; i < n; i += slice) {
        throwIfCancelled();
        report(QStringLiteral("Загрузка данных таблиц…"), i, n);
        const QList<qint64> ids = request.tableIds.mid(i, slice);
        // A summary report id takes precedence if both ids are set.
        const QList<TableFormulaBundleEntry> entries =
            request.summaryReportId
                ? _repository.loadSummaryTableFormulaBundleEntries(*request.summaryReportId, ids, request.year)
                : _repository.loadTableFormulaBundleEntries(request.hospitalId.value_or(0), ids, request.year);
        for (const TableFormulaBundleEntry &entry : entries)
            bundles.insert(entry.bundleKey, entry.bundle);
    }
    throwIfCancelled();
    if (bundles.isEmpty()) {
        report(QStringLiteral("Готово"), 1, 1);
        return {};
    }
    QString formName = request.formName;
    if (formName.trimmed().isEmpty()) {
        // A key «F1|2» yields «F1»; a key with no bar, or starting with one, is used whole.
        const qsizetype bar = bundles.firstKey.indexOf(QLatin1Char('|'));
        formName = bar > 0 ? bundles.firstKey.left(bar) : bundles.firstKey;
    }
    const int rules = int(request.rules.size());
    report(QStringLiteral("Проверка контролей…"), 0, rules);
    throwIfCancelled();
    // Evaluation is a single call, so progress stays at 0 until it returns.
    QList<FormTableControlViolation> violations =
        _evaluator.evaluate(bundles, formName, request.tableName, request.rules);
    report(QStringLiteral("Готово"), rules, rules);
    return violations;
}

QString formControlEvaluationFailureText(const FormTableControlViolation &v)
{
    QStringList parts{QStringLiteral("id=%1").arg(v.controlId)};
    // Blank optional parts are dropped, leaving no empty place between separators.
    if (!v.cycleLabel.trimmed().isEmpty())
        parts.append(v.cycleLabel.trimmed());
    parts.append(v.leftExpression + v.relation + v.rightExpression);
    parts.append(QStringLiteral("цифры=") + v.digitsRaw());
    if (v.reason && !v.reason->trimmed().isEmpty())
        parts.append(v.reason->trimmed());
    if (!v.comment.trimmed().isEmpty())
        parts.append(QStringLiteral("комментарий=") + v.comment.trimmed());
    return QStringLiteral("Сбой вычисления контроля: ") + parts.join(QStringLiteral(" | "));
}

void logFormControlEvaluationFailures(const QList<FormTableControlViolation> &violations)
{
    // Violations that were computed are not logged here.
    for (const FormTableControlViolation &v : violations)
        if (!v.isSectionHeader && v.notComputed)
            AppLogger::instance().warning(formControlEvaluationFailureText(v), QStringLiteral("FormControlsCheck"));
}
