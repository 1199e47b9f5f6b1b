/*
 * Turns the journal's enum values into names and back, and computes the summaries and counts of a
 * batch from its operations and change items. Names that are not recognised fall back to a default
 * value instead of failing.
 */
#include "shared/domain/axis_mutation_records.h"

namespace axis_mutation_names {

QString statusName(AxisMutationBatchStatus status)
{
    switch (status) {
    case AxisMutationBatchStatus::ready:
        return QStringLiteral("ready");
    case AxisMutationBatchStatus::applied:
        return QStringLiteral("applied");
    case AxisMutationBatchStatus::rolledBack:
        return QStringLiteral("rolledBack");
    case AxisMutationBatchStatus::discarded:
        return QStringLiteral("discarded");
    case AxisMutationBatchStatus::draft:
        // Draft shares the return after the switch, so a value outside the enum is also named
        // "draft".
        break;
    }
    return QStringLiteral("draft");
}

// Compares against statusName, so both directions use the same spelling. Draft is not in the list
// because any unknown or empty name ends there; a new status must be added to the list, or its
// name would read back as draft.
AxisMutationBatchStatus statusFromName(const QString &name)
{
    for (auto s : {AxisMutationBatchStatus::ready, AxisMutationBatchStatus::applied, AxisMutationBatchStatus::rolledBack,
                   AxisMutationBatchStatus::discarded})
        if (statusName(s) == name)
            return s;
    return AxisMutationBatchStatus::draft;
}

QString checkStatusName(AxisMutationCheckStatus status)
{
    switch (status) {
    case AxisMutationCheckStatus::ok:
        return QStringLiteral("ok");
    case AxisMutationCheckStatus::mismatch:
        return QStringLiteral("mismatch");
    case AxisMutationCheckStatus::orphan:
        return QStringLiteral("orphan");
    case AxisMutationCheckStatus::edited:
        return QStringLiteral("edited");
    case AxisMutationCheckStatus::skipped:
        break;
    }
    return QStringLiteral("skipped");
}

// Works like statusFromName, with skipped as the result for unknown names.
AxisMutationCheckStatus checkStatusFromName(const QString &name)
{
    for (auto s : {AxisMutationCheckStatus::ok, AxisMutationCheckStatus::mismatch, AxisMutationCheckStatus::orphan,
                   AxisMutationCheckStatus::edited})
        if (checkStatusName(s) == name)
            return s;
    return AxisMutationCheckStatus::skipped;
}

QString kindName(AxisMutationChangeKind kind)
{
    switch (kind) {
    case AxisMutationChangeKind::calculationCondition:
        return QStringLiteral("calculationCondition");
    case AxisMutationChangeKind::indicatorFormula:
        return QStringLiteral("indicatorFormula");
    case AxisMutationChangeKind::control:
        break;
    }
    return QStringLiteral("control");
}

// The names are spelled out again here and must equal those in kindName; anything else becomes
// control.
AxisMutationChangeKind kindFromName(const QString &name)
{
    if (name == QLatin1String("calculationCondition"))
        return AxisMutationChangeKind::calculationCondition;
    if (name == QLatin1String("indicatorFormula"))
        return AxisMutationChangeKind::indicatorFormula;
    return AxisMutationChangeKind::control;
}

} // namespace axis_mutation_names

QString AxisMutationFormulaScanStats::summaryLine() const
{
    // Each arg call fills the lowest marker left, so the order of the calls must follow the text:
    // updated before checked in every pair.
    return QStringLiteral("Контроли %1/%2, условия расчёта %3/%4, показатели %5/%6 (обновлено/проверено)")
        .arg(controlsUpdated)
        .arg(controlsChecked)
        .arg(conditionsUpdated)
        .arg(conditionsChecked)
        .arg(indicatorsUpdated)
        .arg(indicatorsChecked);
}

// Overwrites only the fields that describe an operation; id, status, names and creation time stay
// as they are.
void AxisMutationBatchMeta::describe(const AxisMutationStructureOps &op)
{
    axis = op.axis;
    operation = op.operation;
    zone = op.zone;
    schemaPivot = op.schemaPivot;
    count = op.count;
    formulaPivot = op.formulaPivot;
}

// Two operations labelled A and B give "ops=2: A, B", an empty batch "ops=0". The journal store
// copies this text into the index entry.
QString AxisMutationBatch::summary() const
{
    QString s = QStringLiteral("ops=%1").arg(ops.size());
    if (!ops.isEmpty()) {
        QStringList labels;
        for (const auto &op : ops)
            labels.append(op.shortLabel());
        s += QStringLiteral(": ") + labels.join(QStringLiteral(", "));
    }
    return s;
}

qint64 AxisMutationBatch::countBlocking() const
{
    qint64 n = 0;
    for (const auto &c : changes)
        if (c.isBlocking())
            ++n;
    return n;
}

// An orphan stops counting once afterManual is set or it is marked with deleteControl, though its
// checkStatus remains orphan.
qint64 AxisMutationBatch::countUnresolvedOrphans() const
{
    qint64 n = 0;
    for (const auto &c : changes)
        if (c.checkStatus == AxisMutationCheckStatus::orphan && !c.afterManual && !c.deleteControl)
            ++n;
    return n;
}
