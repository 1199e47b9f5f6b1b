/*
 * Reads a calculation condition from a database row and converts its aggregation type and type ids
 * between stored text and typed values. Integer columns are checked by the kind of their QVariant,
 * so a value of another kind fails with AppError rather than being converted. The type list is
 * normalised first, then read as the wildcard, as JSON or as comma pieces; encoding writes the
 * JSON form alone.
 */
#include "features/calculated_forms/data/calculated_condition_record.h"

#include "core/utils/app_error.h"
#include "features/calculated_forms/data/calculated_condition_types_codec.h"

#include <QStringList>
#include <algorithm>

namespace {

qint64 requiredInt(const SqlRow &row, const char *column)
{
    const QVariant v = row.value(column);
    // toLongLong() would turn the text "7" into 7 and "abc" into 0, so the kind is checked before
    // converting.
    if (v.isNull() || v.typeId() != QMetaType::LongLong)
        throw AppError::state(QStringLiteral("calculation_conditions.%1: нет целого значения").arg(QLatin1String(column)));
    return v.toLongLong();
}

qint64 optionalInt(const SqlRow &row, const char *column, qint64 def)
{
    const QVariant v = row.value(column);
    // The default stands in for null only; a present value of another kind still throws.
    if (v.isNull())
        return def;
    if (v.typeId() != QMetaType::LongLong)
        throw AppError::state(QStringLiteral("calculation_conditions.%1: нет целого значения").arg(QLatin1String(column)));
    return v.toLongLong();
}

} // namespace

CalculatedAggregationType calculatedAggregationTypeFromDb(const QString &text)
{
    // The comparison is exact: "CNT" or " cnt" gives sum. A caller that must refuse unknown texts
    // has to check them first, as the JSON reader does.
    return text == QLatin1String("cnt") ? CalculatedAggregationType::cnt : CalculatedAggregationType::sum;
}

QString calculatedAggregationTypeDbValue(CalculatedAggregationType type)
{
    return type == CalculatedAggregationType::cnt ? QStringLiteral("cnt") : QStringLiteral("sum");
}

CalculatedConditionRecord CalculatedConditionRecord::fromRow(const SqlRow &row)
{
    CalculatedConditionRecord r;
    r.tableId = requiredInt(row, "table_id");
    r.rowIndex = requiredInt(row, "row_index");
    r.columnIndex = requiredInt(row, "column_index");
    // The converter reads any text but "cnt" as sum, so a null has to be caught before it.
    if (row.isNull("calc_type"))
        throw AppError::state(QStringLiteral("calculation_conditions.calc_type: нет значения"));
    r.calcType = calculatedAggregationTypeFromDb(row.toString("calc_type"));
    r.formula = row.toString("formula");
    r.conditionText = row.toString("condition_text");
    r.koeff = optionalInt(row, "koeff", 1);
    // Any non-zero integer counts as true, so 2 reads as true; null reads as false.
    r.country = optionalInt(row, "country", 0) != 0;
    // Null means all types, but a stored empty text stays empty: typesAll() is then false and
    // parseTypeIds() gives no ids.
    r.types = row.isNull("types") ? QStringLiteral("*") : row.toString("types");
    r.average = optionalInt(row, "average", 0) != 0;
    return r;
}

QString CalculatedConditionRecord::normalizedTypesSpec() const
{
    // Blanks and one trailing comma are dropped: "3,5, " becomes "3,5," and then "3,5", and "*,"
    // becomes "*". Only a single comma goes, so "3,," leaves "3,".
    QString s = types.trimmed();
    if (s.endsWith(QLatin1Char(',')))
        s = s.left(s.size() - 1).trimmed();
    return s;
}

bool CalculatedConditionRecord::typesAll() const
{
    return normalizedTypesSpec() == QLatin1String("*");
}

QList<qint64> CalculatedConditionRecord::parseTypeIds() const
{
    const QString s = normalizedTypesSpec();
    // An empty result doesn't by itself mean all types, since "[]" gives one too; ask typesAll()
    // to tell them apart.
    if (s == QLatin1String("*"))
        return {};
    // A bracketed text the codec rejects isn't an error; it falls through to the comma reading
    // below.
    if (s.startsWith(QLatin1Char('['))) {
        if (const std::optional<QList<qint64>> ids = calculatedConditionTypeIdsFromJsonText(s))
            return *ids;
    }
    QList<qint64> ids;
    for (const QString &piece : s.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = piece.trimmed().toLongLong(&ok);
        // Pieces that aren't integers are skipped: "3, x,7" gives 3 and 7.
        if (ok)
            ids.append(id);
    }
    return ids;
}

QString CalculatedConditionRecord::encodeTypeIds(QList<qint64> ids)
{
    // The list is a by-value parameter, so sorting leaves the caller's order alone. Duplicates
    // stay: 5, 3, 3 gives "[3,3,5]", and no ids give "[]".
    std::sort(ids.begin(), ids.end());
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}
