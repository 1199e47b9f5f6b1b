#include "shared/domain/axis_mutation_records.h"

#include "core/utils/app_error.h"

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
        break;
    }
    return QStringLiteral("draft");
}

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

AxisMutationChangeKind kindFromName(const QString &name)
{
    if (name == QLatin1String("calculationCondition"))
        return AxisMutationChangeKind::calculationCondition;
    if (name == QLatin1String("indicatorFormula"))
        return AxisMutationChangeKind::indicatorFormula;
    return AxisMutationChangeKind::control;
}

} // namespace axis_mutation_names

using namespace axis_mutation_names;

namespace {

QString requiredTextId(const Json &json, const char *what)
{
    if (!json.is_object())
        throw AppError::invalidArgument(QString::fromLatin1(what), QStringLiteral("ожидался объект"), QString());
    const Json *id = json::member(json, "id");
    if (!id || !id->is_string())
        json::typeError("id", QStringLiteral("строка"));
    return id->get<QString>();
}

FormulaAxisKind readAxis(const Json &json)
{
    return json::strictString(json, "axis") == QLatin1String("col") ? FormulaAxisKind::col : FormulaAxisKind::row;
}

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

Json optText(const std::optional<QString> &v)
{
    return v ? Json(*v) : Json(nullptr);
}

} // namespace

AxisMutationFormulaScanStats AxisMutationFormulaScanStats::fromJson(const Json &json)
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

Json AxisMutationFormulaScanStats::toJson() const
{
    Json j = Json::object();
    j["controlsChecked"] = controlsChecked;
    j["controlsUpdated"] = controlsUpdated;
    j["conditionsChecked"] = conditionsChecked;
    j["conditionsUpdated"] = conditionsUpdated;
    j["indicatorsChecked"] = indicatorsChecked;
    j["indicatorsUpdated"] = indicatorsUpdated;
    return j;
}

QString AxisMutationFormulaScanStats::summaryLine() const
{
    return QStringLiteral("Контроли %1/%2, условия расчёта %3/%4, показатели %5/%6 (обновлено/проверено)")
        .arg(controlsUpdated)
        .arg(controlsChecked)
        .arg(conditionsUpdated)
        .arg(conditionsChecked)
        .arg(indicatorsUpdated)
        .arg(indicatorsChecked);
}

AxisMutationBatchMeta AxisMutationBatchMeta::fromJson(const Json &json)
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
    if (const Json *scan = json::member(json, "formulaScan"); scan && scan->is_object())
        m.formulaScan = AxisMutationFormulaScanStats::fromJson(*scan);
    if (const Json *hash = json::member(json, "formContentHashBefore"); hash && !hash->is_null())
        m.formContentHashBefore = hash->is_string() ? hash->get<QString>() : QString::fromStdString(hash->dump());
    return m;
}

Json AxisMutationBatchMeta::toJson() const
{
    AxisMutationStructureOps op;
    op.axis = axis;
    op.operation = operation;
    op.zone = zone;
    const Json opJson = op.toJson();
    Json j = Json::object();
    j["id"] = id;
    j["status"] = statusName(status);
    j["createdAt"] = createdAt;
    j["formId"] = formId;
    j["formName"] = formName;
    j["tableId"] = tableId;
    j["tableName"] = tableName;
    j["axis"] = opJson["axis"];
    j["operation"] = opJson["operation"];
    j["zone"] = opJson["zone"];
    j["schemaPivot"] = schemaPivot;
    j["count"] = count;
    j["formulaPivot"] = json::optionalJson(formulaPivot);
    j["fixedRowsBefore"] = fixedRowsBefore;
    j["fixedColumnsBefore"] = fixedColumnsBefore;
    j["changesCount"] = changesCount;
    j["blockingCount"] = blockingCount;
    j["formulaScan"] = formulaScan ? formulaScan->toJson() : Json(nullptr);
    if (formContentHashBefore)
        j["formContentHashBefore"] = *formContentHashBefore;
    return j;
}

void AxisMutationBatchMeta::describe(const AxisMutationStructureOps &op)
{
    axis = op.axis;
    operation = op.operation;
    zone = op.zone;
    schemaPivot = op.schemaPivot;
    count = op.count;
    formulaPivot = op.formulaPivot;
}

AxisMutationChangeItem AxisMutationChangeItem::fromJson(const Json &json)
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
    if (const Json *flags = json::strictList(json, "flags"))
        for (const Json &f : *flags)
            c.flags.append(f.is_string() ? f.get<QString>() : QString::fromStdString(f.dump()));
    if (const Json *touched = json::member(json, "touchedAxisNumbers"); touched && touched->is_object())
        for (auto it = touched->begin(); it != touched->end(); ++it) {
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
            QList<Json> list;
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

Json AxisMutationChangeItem::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["kind"] = kindName(kind);
    j["ref"] = ref.is_object() ? ref : Json::object();
    j["before"] = before;
    j["afterAuto"] = afterAuto;
    j["afterManual"] = optText(afterManual);
    j["effectiveAfter"] = effectiveAfter();
    j["decodeBefore"] = decodeBefore;
    j["decodeAfter"] = decodeAfter;
    j["checkStatus"] = checkStatusName(checkStatus);
    Json flagList = Json::array();
    for (const QString &f : flags)
        flagList.push_back(f);
    j["flags"] = flagList;
    Json touched = Json::object();
    for (auto it = touchedAxisNumbers.begin(); it != touchedAxisNumbers.end(); ++it)
        touched[it.key().toStdString()] = json::intListJson(it.value());
    j["touchedAxisNumbers"] = touched;
    Json neighbors = Json::object();
    for (auto it = neighborTitles.begin(); it != neighborTitles.end(); ++it) {
        Json list = Json::array();
        for (const Json &n : it.value())
            list.push_back(n);
        neighbors[it.key().toStdString()] = list;
    }
    j["neighborTitles"] = neighbors;
    j["reviewNote"] = optText(reviewNote);
    j["commentBefore"] = optText(commentBefore);
    j["commentManual"] = optText(commentManual);
    j["deleteControl"] = deleteControl;
    return j;
}

AxisMutationIndexEntry AxisMutationIndexEntry::fromJson(const Json &json)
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

Json AxisMutationIndexEntry::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["status"] = statusName(status);
    j["formName"] = formName;
    j["tableName"] = tableName;
    j["tableId"] = tableId;
    j["createdAt"] = createdAt;
    j["summary"] = summary;
    return j;
}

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

qint64 AxisMutationBatch::countUnresolvedOrphans() const
{
    qint64 n = 0;
    for (const auto &c : changes)
        if (c.checkStatus == AxisMutationCheckStatus::orphan && !c.afterManual && !c.deleteControl)
            ++n;
    return n;
}

QString axisMutationRefText(const Json &ref, const char *key)
{
    const Json *v = ref.is_object() ? json::member(ref, key) : nullptr;
    if (!v || v->is_null())
        return QStringLiteral("null");
    return v->is_string() ? v->get<QString>() : QString::fromStdString(v->dump());
}

QString axisMutationRefTrimmed(const Json &ref, const char *key)
{
    const Json *v = ref.is_object() ? json::member(ref, key) : nullptr;
    if (!v || v->is_null())
        return {};
    return (v->is_string() ? v->get<QString>() : QString::fromStdString(v->dump())).trimmed();
}
