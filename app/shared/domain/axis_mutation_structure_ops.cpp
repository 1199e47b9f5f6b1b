#include "shared/domain/axis_mutation_structure_ops.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

namespace {

QList<QMap<qint64, QString>> normalizedSlots(const QList<QMap<qint64, QString>> &titleSlots, qint64 count)
{
    QList<QMap<qint64, QString>> out;
    for (qint64 i = 0; i < count; ++i)
        out.append(i < titleSlots.size() ? titleSlots[int(i)] : QMap<qint64, QString>());
    return out;
}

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
                const qint64 key = QString::fromStdString(it.key()).trimmed().toLongLong(&ok);
                if (!ok)
                    continue;
                const Json &v = it.value();
                slot.insert(key, v.is_null() ? QString() : v.is_string() ? v.get<QString>()
                                                                          : QString::fromStdString(v.dump()));
            }
        }
        out.append(slot);
    }
    return out;
}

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

} // namespace

void AxisMutationStructureOps::normalizeTitles()
{
    sideTitles = normalizedSlots(sideTitles, count);
    topTitles = normalizedSlots(topTitles, count);
}

AxisMutationStructureOps AxisMutationStructureOps::fromJson(const Json &json)
{
    if (!json.is_object())
        throw AppError(QStringLiteral("structure operation: expected an object"), AppError::Kind::InvalidArgument);
    AxisMutationStructureOps op;
    op.axis = json::strictString(json, "axis") == QLatin1String("col") ? FormulaAxisKind::col : FormulaAxisKind::row;
    const QString operation = json::strictString(json, "operation");
    op.operation = operation == QLatin1String("delete") ? FormulaAxisMutationOp::remove
        : operation == QLatin1String("move")            ? FormulaAxisMutationOp::move
                                                         : FormulaAxisMutationOp::insert;
    op.zone = json::strictString(json, "zone") == QLatin1String("fixed") ? AxisMutationZone::fixed : AxisMutationZone::data;
    op.schemaPivot = json::strictInt(json, "schemaPivot", 1);
    op.count = json::strictInt(json, "count", 1);
    op.formulaPivot = json::strictOptInt(json, "formulaPivot");
    op.moveDelta = json::strictInt(json, "moveDelta", 0);
    op.adjustFixedRowsBy = json::strictInt(json, "adjustFixedRowsBy", 0);
    op.adjustFixedColumnsBy = json::strictInt(json, "adjustFixedColumnsBy", 0);
    if (op.operation == FormulaAxisMutationOp::move) {
        if (op.moveDelta == 0)
            op.moveDelta = op.count;
        op.count = op.moveDelta == 0 ? 1 : std::abs(op.moveDelta);
    }
    // Numbers from a file or a request: bounded before anything is sized
    // by them (the title slots below are `count` maps each).
    const auto bounded = [](const char *key, qint64 value, qint64 low, qint64 high) {
        if (value < low || value > high)
            throw AppError::invalidArgument(QString::fromLatin1(key),
                                            QStringLiteral("ожидается число от %1 до %2").arg(low).arg(high),
                                            QString::number(value));
    };
    bounded("schemaPivot", op.schemaPivot, 0, kMaxAxisLine);
    // A count of 0 is read (it inserts or deletes nothing and has no title
    // slots); a negative one is a mistake.
    bounded("count", op.count, 0, kMaxAxisCount);
    bounded("moveDelta", op.moveDelta, -kMaxAxisLine, kMaxAxisLine);
    if (op.formulaPivot)
        bounded("formulaPivot", *op.formulaPivot, 0, kMaxAxisLine);
    bounded("adjustFixedRowsBy", op.adjustFixedRowsBy, -kMaxAxisCount, kMaxAxisCount);
    bounded("adjustFixedColumnsBy", op.adjustFixedColumnsBy, -kMaxAxisCount, kMaxAxisCount);
    op.sideTitles = readSlots(json::member(json, "sideTitles"));
    op.topTitles = readSlots(json::member(json, "topTitles"));
    op.normalizeTitles();
    return op;
}

Json AxisMutationStructureOps::toJson() const
{
    Json j = Json::object();
    j["axis"] = axisName(axis);
    j["operation"] = operationName(operation);
    j["zone"] = zone == AxisMutationZone::fixed ? QStringLiteral("fixed") : QStringLiteral("data");
    j["schemaPivot"] = schemaPivot;
    j["count"] = count;
    j["formulaPivot"] = formulaPivot ? Json(*formulaPivot) : Json(nullptr);
    j["moveDelta"] = moveDelta;
    j["adjustFixedRowsBy"] = adjustFixedRowsBy;
    j["adjustFixedColumnsBy"] = adjustFixedColumnsBy;
    j["sideTitles"] = writeSlots(normalizedSlots(sideTitles, count));
    j["topTitles"] = writeSlots(normalizedSlots(topTitles, count));
    return j;
}

QString AxisMutationStructureOps::shortLabel() const
{
    const QString axisWord = axis == FormulaAxisKind::col ? QStringLiteral("гр.") : QStringLiteral("стр.");
    QString sign;
    qint64 multiplier = count;
    switch (operation) {
    case FormulaAxisMutationOp::move:
        sign = moveDelta < 0 ? QStringLiteral("↑") : QStringLiteral("↓");
        multiplier = std::abs(moveDelta);
        break;
    case FormulaAxisMutationOp::remove:
        sign = QStringLiteral("−");
        break;
    case FormulaAxisMutationOp::insert:
        sign = QStringLiteral("+");
        break;
    }
    QString out = sign + axisWord + QString::number(schemaPivot);
    if (multiplier >= 2)
        out += QStringLiteral("×") + QString::number(multiplier);
    return out;
}

namespace {

QString joinedTitle(const QList<QMap<qint64, QString>> &titleSlots, qint64 slot, qint64 lines)
{
    if (slot < 0 || slot >= titleSlots.size() || lines <= 0)
        return {};
    QStringList kept;
    const QMap<qint64, QString> &map = titleSlots[slot];
    for (qint64 line = 1; line <= lines; ++line) {
        const QString text = map.value(line).trimmed();
        if (text.isEmpty() || (!kept.isEmpty() && kept.last() == text))
            continue;
        kept.append(text);
    }
    return kept.join(QStringLiteral(" -> "));
}

} // namespace

QString AxisMutationStructureOps::joinedSideTitle(qint64 slot, qint64 lines) const
{
    return joinedTitle(normalizedSlots(sideTitles, count), slot, lines);
}

QString AxisMutationStructureOps::joinedTopTitle(qint64 slot, qint64 lines) const
{
    return joinedTitle(normalizedSlots(topTitles, count), slot, lines);
}

AxisMutationStructureOps AxisMutationStructureOps::withEnsuredFormulaPivot(qint64 fixedColumns, qint64 fixedRows) const
{
    if (zone == AxisMutationZone::fixed)
        return *this;
    AxisMutationStructureOps out = *this;
    if (axis == FormulaAxisKind::row) {
        if (!formulaPivot && schemaPivot - fixedRows >= 1)
            out.formulaPivot = schemaPivot - fixedRows;
        return out;
    }
    if (schemaPivot > fixedColumns
        && (!formulaPivot || (fixedColumns >= 1 && *formulaPivot == schemaPivot - fixedColumns)))
        out.formulaPivot = schemaPivot;
    return out;
}
