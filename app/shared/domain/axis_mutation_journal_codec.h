#pragma once

#include "shared/data/json_support.h"
#include "shared/domain/axis_mutation_records.h"
#include "shared/domain/axis_mutation_structure_ops.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The stored form of the structural edit journal: its files (index.json,
// batch.json, changes.json, structure_ops.json, snapshot_before.json) and
// the JSON of each record. The journal store reads and writes the files;
// this is the only place that knows their JSON. The JSON of a structure
// operation is also the element of the migration maps beside form structure
// files.
namespace axis_mutation_codec {

// Missing keys take their defaults; a value of a wrong type throws.
AxisMutationStructureOps structureOpsFromJson(const Json &json);
Json structureOpsJson(const AxisMutationStructureOps &op);

AxisMutationFormulaScanStats formulaScanFromJson(const Json &json);
Json formulaScanJson(const AxisMutationFormulaScanStats &stats);

// A missing or non-text id and ill-typed values throw.
AxisMutationBatchMeta batchMetaFromJson(const Json &json);
Json batchMetaJson(const AxisMutationBatchMeta &meta);

AxisMutationChangeItem changeItemFromJson(const Json &json);
Json changeItemJson(const AxisMutationChangeItem &item);
// Whether two items would be stored alike.
bool sameStoredChangeItem(const AxisMutationChangeItem &a, const AxisMutationChangeItem &b);

AxisMutationIndexEntry indexEntryFromJson(const Json &json);
Json indexEntryJson(const AxisMutationIndexEntry &entry);

// The files as the journal holds them, indented by two blanks. Each reader
// throws AppError on text that is no JSON or not of the file's shape.
QList<AxisMutationIndexEntry> indexFromText(const QByteArray &text);
QByteArray indexText(const QList<AxisMutationIndexEntry> &entries);
AxisMutationBatchMeta batchMetaFromText(const QByteArray &text);
QByteArray batchMetaText(const AxisMutationBatchMeta &meta);
QList<AxisMutationChangeItem> changesFromText(const QByteArray &text);
QByteArray changesText(const QList<AxisMutationChangeItem> &changes);
// An object {"ops": [...]}, a bare list, or (older batches) one operation.
QList<AxisMutationStructureOps> structureOpsFromText(const QByteArray &text);
QByteArray structureOpsText(const QList<AxisMutationStructureOps> &ops);
JsonHolder snapshotFromText(const QByteArray &text);
QByteArray snapshotText(const Json &snapshot);

// A field of a change item's reference as the review and the applied log
// show it: text as it stands, any other value as its JSON, a missing one as
// "null" (refText) or as nothing (refTrimmed, trimmed).
QString refText(const Json &ref, const char *key);
QString refTrimmed(const Json &ref, const char *key);
// The text of a field that holds one, else "".
QString refString(const Json &ref, const char *key);
// Whether the reference is an object holding the key.
bool refHas(const Json &ref, const char *key);
// A number field cut to its integral part; none when missing, null or of
// another type.
std::optional<qint64> refNumber(const Json &ref, const char *key);
// A field that holds a JSON integer; none for any other value.
std::optional<qint64> refInteger(const Json &ref, const char *key);
// Fields read strictly: none when missing or null, a value of another type
// throws AppError naming the key.
std::optional<qint64> refStrictInt(const Json &ref, const char *key);
std::optional<QString> refStrictString(const Json &ref, const char *key);

// Sets a text field of a reference (a null reference becomes an object).
void setRefText(Json &ref, const char *key, const QString &value);

// The references of the three kinds of change item, keys in stored order.
JsonHolder controlRef(qint64 controlId, const QString &field);
JsonHolder conditionRef(qint64 tableId, const QString &formName, const QString &tableName, qint64 rowIndex,
                        qint64 columnIndex, const QString &field, qint64 rowid);
JsonHolder indicatorFormulaRef(qint64 formulaId, const std::optional<qint64> &indicatorsId,
                               const QString &indicatorsPath, qint64 row, qint64 column);
// One neighbouring title of a change item (neighborTitles).
JsonHolder neighborTitle(qint64 index, const QString &title, const QString &titleStripped);

} // namespace axis_mutation_codec
