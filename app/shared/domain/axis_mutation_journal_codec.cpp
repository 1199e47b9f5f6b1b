/*
 * Converts the records of a structural edit (operations, batch data, changes, index entries) to
 * JSON text and back. A list reader parses the bytes, checks the outer shape and passes each
 * object to the reader of one record; the writers take the same path in reverse, so the keys on
 * both sides must stay equal. Scalars mostly go through the strict helpers, while some maps and
 * lists drop entries of the wrong shape. The ref functions at the end build and query the JSON
 * object that says what a change refers to. No state is kept between calls.
 */
#include "shared/domain/axis_mutation_journal_codec.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

using namespace axis_mutation_names;

namespace {

// One slot per array element, even when the element is not an object, so that later slots keep
// their positions: [{"2":"A","x":"B"}, 5] gives a slot with 2 = "A" and then an empty slot. A
// missing value or one that is not an array gives no slots.
QList<QMap<qint64, QString>> readSlots(const Json *value)
{
    QList<QMap<qint64, QString>> out;
    if (!value || !value->is_array())
        return out;
    for (const Json &element : *value) {
        QMap<qint64, QString> slot;
        if (element.is_object()) {
            for (auto it = element.begin(); it != element.end(); ++it) {
                bool ok = false;
                // Keys are decimal numbers written as text; one that is not a number or does not
                // fit 64 bits is skipped. When two keys trim to the same number, the later one
                // replaces the earlier.
                const qint64 key = QString::fromStdString(it.key()).trimmed().toLongLong(&ok);
                if (!ok)
                    continue;
                const Json &v = it.value();
                // Null becomes an empty title, and a value that is not a string keeps its JSON
                // spelling: 5 gives "5", true gives "true".
                slot.insert(key, v.is_null() ? QString() : v.is_string() ? v.get<QString>()
                                                                          : QString::fromStdString(v.dump()));
            }
        }
        out.append(slot);
    }
    return out;
}

// The reverse of readSlots. JSON object keys are text, so the numbers are written as decimals; an
// empty slot is written as {} to hold its place.
Json writeSlots(const QList<QMap<qint64, QString>> &titleSlots)
{
    Json out = Json::array();
    for (const auto &slot : titleSlots) {
        Json o = Json::object();
        for (auto it = slot.begin(); it != slot.end(); ++it)
            o[QString::number(it.key()).toStdString()] = it.value();
        out.push_back(o);
    }
    return out;
}

QString axisName(FormulaAxisKind axis)
{
    return axis == FormulaAxisKind::col ? QStringLiteral("col") : QStringLiteral("row");
}

// The stored word for remove is "delete". Insert shares the final return with any value outside
// the enum, so the function has a result on every path.
QString operationName(FormulaAxisMutationOp op)
{
    switch (op) {
    case FormulaAxisMutationOp::remove:
        return QStringLiteral("delete");
    case FormulaAxisMutationOp::move:
        return QStringLiteral("move");
    case FormulaAxisMutationOp::insert:
        break;
    }
    return QStringLiteral("insert");
}

// The id is the one field a record cannot do without. The parameter what only names the record in
// the error for a value that is not an object. The dereference at the end relies on
// json::typeError not returning. An empty string passes as an id.
QString requiredTextId(const Json &json, const char *what)
{
    if (!json.is_object())
        throw AppError::invalidArgument(QString::fromLatin1(what), QStringLiteral("ожидался объект"), QString());
    const Json *id = json::member(json, "id");
    if (!id || !id->is_string())
        json::typeError("id", QStringLiteral("строка"));
    return id->get<QString>();
}

// Two-way choice: a text other than "col", including a differently cased "COL", reads as row.
FormulaAxisKind readAxis(const Json &json)
{
    return json::strictString(json, "axis") == QLatin1String("col") ? FormulaAxisKind::col : FormulaAxisKind::row;
}

// A word other than "delete" and "move" reads as insert, the counterpart of the default in
// operationName.
FormulaAxisMutationOp readOperation(const Json &json)
{
    const QString op = json::strictString(json, "operation");
    if (op == QLatin1String("delete"))
        return FormulaAxisMutationOp::remove;
    if (op == QLatin1String("move"))
        return FormulaAxisMutationOp::move;
    return FormulaAxisMutationOp::insert;
}

std::optional<QString> optText(const Json &json, const char *key)
{
    return json::strictOptString(json, key);
}

// An unset value is written as null, so the key stays in the file and an unset text remains
// distinct from an empty one.
Json optText(const std::optional<QString> &v)
{
    return v ? Json(*v) : Json(nullptr);
}

} // namespace

namespace axis_mutation_codec {

// Works in a fixed order: read the fields, settle count and moveDelta for a move, check the
// ranges, then read the titles. The ranges apply to the settled numbers, so moving the checks up
// would test values that are replaced afterwards.
AxisMutationStructureOps structureOpsFromJson(const Json &json)
{
    if (!json.is_object())
        throw AppError(QStringLiteral("structure operation: expected an object"), AppError::Kind::InvalidArgument);
    AxisMutationStructureOps op;
    op.axis = readAxis(json);
    op.operation = readOperation(json);
    op.zone = json::strictString(json, "zone") == QLatin1String("fixed") ? AxisMutationZone::fixed : AxisMutationZone::data;
    op.schemaPivot = json::strictInt(json, "schemaPivot", 1);
    op.count = json::strictInt(json, "count", 1);
    op.formulaPivot = json::strictOptInt(json, "formulaPivot");
    op.moveDelta = json::strictInt(json, "moveDelta", 0);
    op.adjustFixedRowsBy = json::strictInt(json, "adjustFixedRowsBy", 0);
    op.adjustFixedColumnsBy = json::strictInt(json, "adjustFixedColumnsBy", 0);
    // For a move the signed moveDelta is the real figure and count is its size. With count 3 and
    // no moveDelta, the delta becomes 3; with moveDelta -2 and count 5, count becomes 2; with both
    // 0, the delta stays 0 and count becomes 1.
    if (op.operation == FormulaAxisMutationOp::move) {
        if (op.moveDelta == 0)
            op.moveDelta = op.count;
        op.count = op.moveDelta == 0 ? 1 : std::abs(op.moveDelta);
    }
    // Numbers from a file or a request: bounded before anything is sized
    // by them (the title slots below are `count` maps each).
    const auto bounded = [](const char *key, qint64 value, qint64 low, qint64 high) {
        // Both ends are allowed values. The error carries the key, the permitted range and the
        // rejected number.
        if (value < low || value > high)
            throw AppError::invalidArgument(QString::fromLatin1(key),
                                            QStringLiteral("ожидается число от %1 до %2").arg(low).arg(high),
                                            QString::number(value));
    };
    bounded("schemaPivot", op.schemaPivot, 0, kMaxAxisLine);
    // A count of 0 is read (it inserts or deletes nothing and has no title
    // slots); a negative one is a mistake.
    bounded("count", op.count, 0, kMaxAxisCount);
    // Signed, because a move can go either way. Since count now holds the size of the delta, the
    // count limit above restricts the distance of a move as well.
    bounded("moveDelta", op.moveDelta, -kMaxAxisLine, kMaxAxisLine);
    // An absent pivot stays absent; it is not replaced by schemaPivot or 0 here.
    if (op.formulaPivot)
        bounded("formulaPivot", *op.formulaPivot, 0, kMaxAxisLine);
    bounded("adjustFixedRowsBy", op.adjustFixedRowsBy, -kMaxAxisCount, kMaxAxisCount);
    bounded("adjustFixedColumnsBy", op.adjustFixedColumnsBy, -kMaxAxisCount, kMaxAxisCount);
    op.sideTitles = readSlots(json::member(json, "sideTitles"));
    op.topTitles = readSlots(json::member(json, "topTitles"));
    // Runs last because the title slots go with count, which a move may have changed above.
    op.normalizeTitles();
    return op;
}

Json structureOpsJson(const AxisMutationStructureOps &op)
{
    Json j = Json::object();
    j["axis"] = axisName(op.axis);
    j["operation"] = operationName(op.operation);
    j["zone"] = op.zone == AxisMutationZone::fixed ? QStringLiteral("fixed") : QStringLiteral("data");
    j["schemaPivot"] = op.schemaPivot;
    j["count"] = op.count;
    // Null marks an unset pivot; 0 could not, since the reader accepts it as a pivot.
    j["formulaPivot"] = op.formulaPivot ? Json(*op.formulaPivot) : Json(nullptr);
    j["moveDelta"] = op.moveDelta;
    j["adjustFixedRowsBy"] = op.adjustFixedRowsBy;
    j["adjustFixedColumnsBy"] = op.adjustFixedColumnsBy;
    // The operation is const, so a copy is normalised. The file then holds titles in the shape the
    // reader would give them, even when the caller changed the record without normalising it.
    AxisMutationStructureOps normalized = op;
    normalized.normalizeTitles();
    j["sideTitles"] = writeSlots(normalized.sideTitles);
    j["topTitles"] = writeSlots(normalized.topTitles);
    return j;
}

AxisMutationFormulaScanStats formulaScanFromJson(const Json &json)
{
    AxisMutationFormulaScanStats s;
    s.controlsChecked = json::strictInt(json, "controlsChecked");
    s.controlsUpdated = json::strictInt(json, "controlsUpdated");
    s.conditionsChecked = json::strictInt(json, "conditionsChecked");
    s.conditionsUpdated = json::strictInt(json, "conditionsUpdated");
    s.indicatorsChecked = json::strictInt(json, "indicatorsChecked");
    s.indicatorsUpdated = json::strictInt(json, "indicatorsUpdated");
    return s;
}

Json formulaScanJson(const AxisMutationFormulaScanStats &s)
{
    Json j = Json::object();
    j["controlsChecked"] = s.controlsChecked;
    j["controlsUpdated"] = s.controlsUpdated;
    j["conditionsChecked"] = s.conditionsChecked;
    j["conditionsUpdated"] = s.conditionsUpdated;
    j["indicatorsChecked"] = s.indicatorsChecked;
    j["indicatorsUpdated"] = s.indicatorsUpdated;
    return j;
}

// Takes the figures as stored: unlike structureOpsFromJson, it checks no ranges and does not
// derive count from a move. Axis, operation and zone follow the same fallbacks as there: row,
// insert and data.
AxisMutationBatchMeta batchMetaFromJson(const Json &json)
{
    AxisMutationBatchMeta m;
    m.id = requiredTextId(json, "batch");
    m.status = statusFromName(json::strictString(json, "status"));
    m.createdAt = json::strictString(json, "createdAt");
    m.formId = json::strictInt(json, "formId");
    m.formName = json::strictString(json, "formName");
    m.tableId = json::strictInt(json, "tableId");
    m.tableName = json::strictString(json, "tableName");
    m.axis = readAxis(json);
    m.operation = readOperation(json);
    m.zone = json::strictString(json, "zone") == QLatin1String("fixed") ? AxisMutationZone::fixed : AxisMutationZone::data;
    m.schemaPivot = json::strictInt(json, "schemaPivot", 1);
    m.count = json::strictInt(json, "count", 1);
    m.formulaPivot = json::strictOptInt(json, "formulaPivot");
    m.fixedRowsBefore = json::strictInt(json, "fixedRowsBefore");
    m.fixedColumnsBefore = json::strictInt(json, "fixedColumnsBefore");
    m.changesCount = json::strictInt(json, "changesCount");
    m.blockingCount = json::strictInt(json, "blockingCount");
    // A scan that is missing or not an object leaves formulaScan unset, which differs from a scan
    // whose counters are all 0.
    if (const Json *scan = json::member(json, "formulaScan"); scan && scan->is_object())
        m.formulaScan = formulaScanFromJson(*scan);
    // A hash that is not a string is kept by its JSON spelling, so 123 becomes "123"; null or a
    // missing key leaves it unset.
    if (const Json *hash = json::member(json, "formContentHashBefore"); hash && !hash->is_null())
        m.formContentHashBefore = hash->is_string() ? hash->get<QString>() : QString::fromStdString(hash->dump());
    return m;
}

Json batchMetaJson(const AxisMutationBatchMeta &m)
{
    Json j = Json::object();
    j["id"] = m.id;
    j["status"] = statusName(m.status);
    j["createdAt"] = m.createdAt;
    j["formId"] = m.formId;
    j["formName"] = m.formName;
    j["tableId"] = m.tableId;
    j["tableName"] = m.tableName;
    j["axis"] = axisName(m.axis);
    j["operation"] = operationName(m.operation);
    j["zone"] = m.zone == AxisMutationZone::fixed ? QStringLiteral("fixed") : QStringLiteral("data");
    j["schemaPivot"] = m.schemaPivot;
    j["count"] = m.count;
    j["formulaPivot"] = json::optionalJson(m.formulaPivot);
    j["fixedRowsBefore"] = m.fixedRowsBefore;
    j["fixedColumnsBefore"] = m.fixedColumnsBefore;
    j["changesCount"] = m.changesCount;
    j["blockingCount"] = m.blockingCount;
    j["formulaScan"] = m.formulaScan ? formulaScanJson(*m.formulaScan) : Json(nullptr);
    // An unset hash leaves its key out, whereas an unset scan is written as null;
    // batchMetaFromJson reads both as unset.
    if (m.formContentHashBefore)
        j["formContentHashBefore"] = *m.formContentHashBefore;
    return j;
}

// Mixes two policies. A missing id or a wrong element among the touched numbers raises an error,
// while map entries that are not arrays and neighbours that are not objects are dropped. What is
// dropped here is gone from the file once the change is written again.
AxisMutationChangeItem changeItemFromJson(const Json &json)
{
    AxisMutationChangeItem c;
    c.id = requiredTextId(json, "change");
    c.kind = kindFromName(json::strictString(json, "kind"));
    if (const Json *ref = json::strictObject(json, "ref"))
        c.ref = *ref;
    c.before = json::strictString(json, "before");
    c.afterAuto = json::strictString(json, "afterAuto");
    c.afterManual = optText(json, "afterManual");
    c.decodeBefore = json::strictString(json, "decodeBefore");
    c.decodeAfter = json::strictString(json, "decodeAfter");
    c.checkStatus = checkStatusFromName(json::strictString(json, "checkStatus"));
    // A flag that is not a string is kept by its JSON spelling instead of being lost; 7 becomes
    // "7" and is written back as a string.
    if (const Json *flags = json::strictList(json, "flags"))
        for (const Json &f : *flags)
            c.flags.append(f.is_string() ? f.get<QString>() : QString::fromStdString(f.dump()));
    if (const Json *touched = json::member(json, "touchedAxisNumbers"); touched && touched->is_object())
        for (auto it = touched->begin(); it != touched->end(); ++it) {
            // Only the outer level is lenient: {"a":[3,4.7],"b":5} gives a = 3, 4 and drops b, but
            // {"a":["3"]} is a type error. Fractions are cut towards zero.
            if (!it.value().is_array())
                continue;
            QList<qint64> numbers;
            for (const Json &n : it.value()) {
                if (!n.is_number())
                    json::typeError("touchedAxisNumbers", QStringLiteral("number"));
                numbers.append(n.is_number_integer() ? n.get<qint64>() : qint64(n.get<double>()));
            }
            c.touchedAxisNumbers.insert(QString::fromStdString(it.key()), numbers);
        }
    if (const Json *neighbors = json::member(json, "neighborTitles"); neighbors && neighbors->is_object())
        for (auto it = neighbors->begin(); it != neighbors->end(); ++it) {
            if (!it.value().is_array())
                continue;
            // An array whose entries are all dropped still gets its key, with an empty list.
            QList<JsonHolder> list;
            for (const Json &n : it.value())
                if (n.is_object())
                    list.append(n);
            c.neighborTitles.insert(QString::fromStdString(it.key()), list);
        }
    c.reviewNote = optText(json, "reviewNote");
    c.commentBefore = optText(json, "commentBefore");
    c.commentManual = optText(json, "commentManual");
    c.deleteControl = json::strictBool(json, "deleteControl");
    return c;
}

// The stored form of a change, which also defines equality in sameStoredChangeItem. A field added
// to the record has to be added here and in changeItemFromJson, or it is lost on the next save.
Json changeItemJson(const AxisMutationChangeItem &c)
{
    Json j = Json::object();
    j["id"] = c.id;
    j["kind"] = kindName(c.kind);
    // A ref that is not an object is written as {}, so the key holds an object in every written
    // change.
    j["ref"] = c.ref->is_object() ? *c.ref : Json::object();
    j["before"] = c.before;
    j["afterAuto"] = c.afterAuto;
    j["afterManual"] = optText(c.afterManual);
    // Derived from the record and not read back by changeItemFromJson, so editing this key in a
    // file changes nothing.
    j["effectiveAfter"] = c.effectiveAfter();
    j["decodeBefore"] = c.decodeBefore;
    j["decodeAfter"] = c.decodeAfter;
    j["checkStatus"] = checkStatusName(c.checkStatus);
    Json flagList = Json::array();
    for (const QString &f : c.flags)
        flagList.push_back(f);
    j["flags"] = flagList;
    Json touched = Json::object();
    for (auto it = c.touchedAxisNumbers.begin(); it != c.touchedAxisNumbers.end(); ++it)
        touched[it.key().toStdString()] = json::intListJson(it.value());
    j["touchedAxisNumbers"] = touched;
    Json neighbors = Json::object();
    for (auto it = c.neighborTitles.begin(); it != c.neighborTitles.end(); ++it) {
        Json list = Json::array();
        for (const JsonHolder &n : it.value())
            list.push_back(*n);
        neighbors[it.key().toStdString()] = list;
    }
    j["neighborTitles"] = neighbors;
    j["reviewNote"] = optText(c.reviewNote);
    j["commentBefore"] = optText(c.commentBefore);
    j["commentManual"] = optText(c.commentManual);
    j["deleteControl"] = c.deleteControl;
    return j;
}

// Compares what would be stored, not the records in memory: a difference that changeItemJson does
// not write goes unnoticed, for instance a null ref against an empty one.
bool sameStoredChangeItem(const AxisMutationChangeItem &a, const AxisMutationChangeItem &b)
{
    return changeItemJson(a) == changeItemJson(b);
}

AxisMutationIndexEntry indexEntryFromJson(const Json &json)
{
    AxisMutationIndexEntry e;
    e.id = requiredTextId(json, "index entry");
    e.status = statusFromName(json::strictString(json, "status"));
    e.formName = json::strictString(json, "formName");
    e.tableName = json::strictString(json, "tableName");
    e.tableId = json::strictInt(json, "tableId");
    e.createdAt = json::strictString(json, "createdAt");
    e.summary = json::strictString(json, "summary");
    return e;
}

Json indexEntryJson(const AxisMutationIndexEntry &e)
{
    Json j = Json::object();
    j["id"] = e.id;
    j["status"] = statusName(e.status);
    j["formName"] = e.formName;
    j["tableName"] = e.tableName;
    j["tableId"] = e.tableId;
    j["createdAt"] = e.createdAt;
    j["summary"] = e.summary;
    return j;
}

namespace {

// A journal file that is a list of objects; entries that are not objects
// are skipped.
template <typename Item, typename Read>
QList<Item> objectListFromText(const QByteArray &text, const QString &notAList, Read read)
{
    const Json list = json::parse(text);
    // The caller's message names the file, since this template serves more than one.
    if (!list.is_array())
        throw AppError(notAList);
    QList<Item> out;
    for (const Json &item : list)
        if (item.is_object())
            out.append(read(item));
    return out;
}

// Keeps the order of the items; an empty list is written as an empty array, which
// objectListFromText reads back as an empty list.
template <typename Item, typename Write>
QByteArray objectListText(const QList<Item> &items, Write write)
{
    Json list = Json::array();
    for (const Item &item : items)
        list.push_back(write(item));
    return json::dumpIndented(list);
}

} // namespace

// One object without a text id fails the whole read, although an entry that is not an object is
// merely skipped. The same holds for changesFromText.
QList<AxisMutationIndexEntry> indexFromText(const QByteArray &text)
{
    return objectListFromText<AxisMutationIndexEntry>(text, QStringLiteral("index.json не является списком"),
                                                      [](const Json &e) { return indexEntryFromJson(e); });
}

QByteArray indexText(const QList<AxisMutationIndexEntry> &entries)
{
    return objectListText(entries, [](const AxisMutationIndexEntry &e) { return indexEntryJson(e); });
}

AxisMutationBatchMeta batchMetaFromText(const QByteArray &text)
{
    const Json meta = json::parse(text);
    if (!meta.is_object())
        throw AppError(QStringLiteral("batch.json не является объектом"));
    return batchMetaFromJson(meta);
}

QByteArray batchMetaText(const AxisMutationBatchMeta &meta)
{
    return json::dumpIndented(batchMetaJson(meta));
}

QList<AxisMutationChangeItem> changesFromText(const QByteArray &text)
{
    return objectListFromText<AxisMutationChangeItem>(text, QStringLiteral("changes.json не является списком"),
                                                      [](const Json &c) { return changeItemFromJson(c); });
}

QByteArray changesText(const QList<AxisMutationChangeItem> &changes)
{
    return objectListText(changes, [](const AxisMutationChangeItem &c) { return changeItemJson(c); });
}

// Accepts three shapes: {"ops":[...]}, a bare array, and a single operation as the top-level
// object. Other JSON values, such as a number, give an empty list.
QList<AxisMutationStructureOps> structureOpsFromText(const QByteArray &text)
{
    const Json ops = json::parse(text);
    QList<AxisMutationStructureOps> out;
    // For an object, list points at its "ops" member or is null. If that member is missing or not
    // an array, the object itself is read as the one operation by the last branch.
    const Json *list = ops.is_object() ? json::member(ops, "ops") : (ops.is_array() ? &ops : nullptr);
    if (list && list->is_array()) {
        for (const Json &op : *list)
            if (op.is_object())
                out.append(structureOpsFromJson(op));
    } else if (ops.is_object()) {
        out.append(structureOpsFromJson(ops));
    }
    return out;
}

// Writes the {"ops":[...]} shape whichever of the accepted shapes was read, and for an empty list
// too.
QByteArray structureOpsText(const QList<AxisMutationStructureOps> &ops)
{
    Json list = Json::array();
    for (const auto &op : ops)
        list.push_back(structureOpsJson(op));
    Json file = Json::object();
    file["ops"] = list;
    return json::dumpIndented(file);
}

JsonHolder snapshotFromText(const QByteArray &text)
{
    Json s = json::parse(text);
    if (!s.is_object())
        throw AppError(QStringLiteral("snapshot_before.json не является объектом"));
    // The parsed tree is moved, not copied, into the holder, so s must not be used after this.
    return JsonHolder(std::move(s));
}

// Does not check the shape; the caller has to pass an object, or snapshotFromText will refuse the
// text later.
QByteArray snapshotText(const Json &snapshot)
{
    return json::dumpIndented(snapshot);
}

// For display: a missing or null key gives the word "null", and a number or boolean its JSON
// spelling. Use refTrimmed where a gap should be empty instead.
QString refText(const Json &ref, const char *key)
{
    const Json *v = ref.is_object() ? json::member(ref, key) : nullptr;
    if (!v || v->is_null())
        return QStringLiteral("null");
    return v->is_string() ? v->get<QString>() : QString::fromStdString(v->dump());
}

// Looks up like refText, but a gap gives an empty text and outer blanks are cut, so callers can
// test the result with isEmpty().
QString refTrimmed(const Json &ref, const char *key)
{
    const Json *v = ref.is_object() ? json::member(ref, key) : nullptr;
    if (!v || v->is_null())
        return {};
    return (v->is_string() ? v->get<QString>() : QString::fromStdString(v->dump())).trimmed();
}

// Strings only and untrimmed: a stored 5 gives an empty text here, where refText gives "5".
QString refString(const Json &ref, const char *key)
{
    const Json *v = ref.is_object() ? json::member(ref, key) : nullptr;
    return v && v->is_string() ? v->get<QString>() : QString();
}

// Tests the key alone, so a key holding null counts as present, although refText treats it like a
// missing one.
bool refHas(const Json &ref, const char *key)
{
    return ref.is_object() && ref.contains(key);
}

std::optional<qint64> refNumber(const Json &ref, const char *key)
{
    const Json *v = ref.is_object() ? json::member(ref, key) : nullptr;
    if (!v)
        return std::nullopt;
    return json::truncatedInt(*v);
}

// Accepts only numbers stored as integers; 3.0 and "3" give nothing, without an error.
std::optional<qint64> refInteger(const Json &ref, const char *key)
{
    const Json *v = ref.is_object() ? json::member(ref, key) : nullptr;
    if (!v || !v->is_number_integer())
        return std::nullopt;
    return v->get<qint64>();
}

// Separates absent from wrong: a missing or null key gives nothing, while text or another value
// that is not a number is a type error.
std::optional<qint64> refStrictInt(const Json &ref, const char *key)
{
    const Json *v = ref.is_object() ? json::member(ref, key) : nullptr;
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_number())
        json::typeError(key, QStringLiteral("целое число"));
    return json::truncatedInt(*v);
}

// The text counterpart of refStrictInt. An empty string is returned as a value, not as absent.
std::optional<QString> refStrictString(const Json &ref, const char *key)
{
    const Json *v = ref.is_object() ? json::member(ref, key) : nullptr;
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_string())
        json::typeError(key, QStringLiteral("строка"));
    return v->get<QString>();
}

// Adds the key or replaces its value. The ref must be an object or null, which turns into an
// object; other JSON values make the operator throw.
void setRefText(Json &ref, const char *key, const QString &value)
{
    ref[key] = value;
}

// The keys of this and the two ref builders below are read by name elsewhere, such as in the
// headings of the applied log, where a renamed key would show as "null".
JsonHolder controlRef(qint64 controlId, const QString &field)
{
    Json ref = Json::object();
    ref["controlId"] = controlId;
    ref["field"] = field;
    return ref;
}

// Stores the form and table names next to the ids, so a heading can be written from the ref
// without a lookup.
JsonHolder conditionRef(qint64 tableId, const QString &formName, const QString &tableName, qint64 rowIndex,
                        qint64 columnIndex, const QString &field, qint64 rowid)
{
    Json ref = Json::object();
    ref["tableId"] = tableId;
    ref["formName"] = formName;
    ref["tableName"] = tableName;
    ref["rowIndex"] = rowIndex;
    ref["columnIndex"] = columnIndex;
    ref["field"] = field;
    ref["rowid"] = rowid;
    return ref;
}

JsonHolder indicatorFormulaRef(qint64 formulaId, const std::optional<qint64> &indicatorsId,
                               const QString &indicatorsPath, qint64 row, qint64 column)
{
    Json ref = Json::object();
    ref["formulaId"] = formulaId;
    // An absent id is kept as null, so the key is there in both cases.
    ref["indicatorsId"] = json::optionalJson(indicatorsId);
    ref["indicatorsPath"] = indicatorsPath;
    ref["row"] = row;
    ref["column"] = column;
    // Fixed here, whereas the other two builders take the field from the caller.
    ref["field"] = "formula";
    return ref;
}

// One entry for the lists in neighborTitles. It has to stay an object, because changeItemFromJson
// drops anything else.
JsonHolder neighborTitle(qint64 index, const QString &title, const QString &titleStripped)
{
    Json o = Json::object();
    o["index"] = index;
    o["title"] = title;
    o["titleStripped"] = titleStripped;
    return o;
}

} // namespace axis_mutation_codec
