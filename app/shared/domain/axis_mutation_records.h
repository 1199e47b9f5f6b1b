#pragma once

#include "shared/data/json_holder.h"
#include "shared/domain/axis_mutation_structure_ops.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

enum class AxisMutationBatchStatus { draft, ready, applied, rolledBack, discarded };
enum class AxisMutationCheckStatus { ok, mismatch, orphan, edited, skipped };
enum class AxisMutationChangeKind { control, calculationCondition, indicatorFormula };

namespace axis_mutation_names {
QString statusName(AxisMutationBatchStatus status);
// Unknown or missing words read as the default member.
AxisMutationBatchStatus statusFromName(const QString &name);
QString checkStatusName(AxisMutationCheckStatus status);
AxisMutationCheckStatus checkStatusFromName(const QString &name);
QString kindName(AxisMutationChangeKind kind);
AxisMutationChangeKind kindFromName(const QString &name);
// draft and ready receive new operations and may be applied.
inline bool isOpen(AxisMutationBatchStatus s)
{
    return s == AxisMutationBatchStatus::draft || s == AxisMutationBatchStatus::ready;
}
} // namespace axis_mutation_names

struct AxisMutationFormulaScanStats {
    qint64 controlsChecked = 0;
    qint64 controlsUpdated = 0;
    qint64 conditionsChecked = 0;
    qint64 conditionsUpdated = 0;
    qint64 indicatorsChecked = 0;
    qint64 indicatorsUpdated = 0;

    QString summaryLine() const;
    bool operator==(const AxisMutationFormulaScanStats &) const = default;
};

// The header of a batch (batch.json).
struct AxisMutationBatchMeta {
    QString id;
    AxisMutationBatchStatus status = AxisMutationBatchStatus::draft;
    QString createdAt;
    qint64 formId = 0;
    QString formName;
    qint64 tableId = 0;
    QString tableName;
    std::optional<QString> formContentHashBefore;
    FormulaAxisKind axis = FormulaAxisKind::row;
    FormulaAxisMutationOp operation = FormulaAxisMutationOp::insert;
    AxisMutationZone zone = AxisMutationZone::data;
    qint64 schemaPivot = 1;
    qint64 count = 1;
    std::optional<qint64> formulaPivot;
    qint64 fixedRowsBefore = 0;
    qint64 fixedColumnsBefore = 0;
    qint64 changesCount = 0;
    qint64 blockingCount = 0;
    std::optional<AxisMutationFormulaScanStats> formulaScan;

    // Copies the describing fields of the most recently appended operation.
    void describe(const AxisMutationStructureOps &op);
};

// One formula field that a batch changes.
struct AxisMutationChangeItem {
    QString id;
    AxisMutationChangeKind kind = AxisMutationChangeKind::control;
    JsonHolder ref = JsonHolder::object();
    QString before;
    QString afterAuto;
    std::optional<QString> afterManual;
    QString decodeBefore;
    QString decodeAfter;
    AxisMutationCheckStatus checkStatus = AxisMutationCheckStatus::skipped;
    QStringList flags;
    QMap<QString, QList<qint64>> touchedAxisNumbers;
    QMap<QString, QList<JsonHolder>> neighborTitles;
    std::optional<QString> reviewNote;
    std::optional<QString> commentBefore;
    std::optional<QString> commentManual;
    bool deleteControl = false;

    QString effectiveAfter() const { return afterManual ? *afterManual : afterAuto; }
    bool isBlocking() const
    {
        return checkStatus == AxisMutationCheckStatus::mismatch || checkStatus == AxisMutationCheckStatus::orphan;
    }

};

// One line of the journal index.
struct AxisMutationIndexEntry {
    QString id;
    AxisMutationBatchStatus status = AxisMutationBatchStatus::draft;
    QString formName;
    QString tableName;
    qint64 tableId = 0;
    QString createdAt;
    QString summary;

};

// A batch as one folder of the journal holds it.
struct AxisMutationBatch {
    AxisMutationBatchMeta meta;
    QList<AxisMutationChangeItem> changes;
    QList<AxisMutationStructureOps> ops;
    // snapshot_before.json, when the batch was applied.
    std::optional<JsonHolder> snapshotBefore;

    // "ops=2: +стр.5×3, −гр.7".
    QString summary() const;
    qint64 countBlocking() const;
    // Items still orphaned: neither written by hand nor of a control
    // marked for deletion.
    qint64 countUnresolvedOrphans() const;
};
