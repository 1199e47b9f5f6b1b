/*
 * Reads one row out of the value store that the rows of a result share. The named readers go
 * through indexOf and value, so a missing column and a stored null take the same path and end in
 * the caller's default or an empty optional.
 */
#include "core/database/sql_row.h"

SqlRow::SqlRow(const QStringList &columns, const QVariantList &values)
{
    auto data = std::make_shared<SqlResultData>();
    data->columns = columns;
    // Surplus values are cut and missing ones become nulls, so that the store holds one value per
    // column.
    data->values = values.mid(0, columns.size());
    while (data->values.size() < columns.size())
        data->values.append(QVariant());
    _data = std::move(data);
}

QVariantList SqlRow::values() const
{
    return _data ? _data->values.mid(_offset, _data->columns.size()) : QVariantList();
}

int SqlRow::indexOf(QAnyStringView column) const
{
    if (!_data)
        return -1;
    const QStringList &names = _data->columns;
    // Case matters here, and of two columns with the same name the first one wins.
    for (int i = 0; i < names.size(); ++i) {
        if (QAnyStringView::compare(names[i], column) == 0)
            return i;
    }
    return -1;
}

QVariant SqlRow::value(QAnyStringView column) const
{
    return value(indexOf(column));
}

qint64 SqlRow::toInt(QAnyStringView column, qint64 def) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return def;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    // A REAL column may hold a whole number.
    const double d = v.toDouble(&ok);
    // The cast drops the fraction: the text "2.5" reads as 2.
    return ok ? qint64(d) : def;
}

double SqlRow::toDouble(QAnyStringView column, double def) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return def;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : def;
}

QString SqlRow::toString(QAnyStringView column, const QString &def) const
{
    const QVariant v = value(column);
    return v.isNull() ? def : v.toString();
}

bool SqlRow::toBool(QAnyStringView column, bool def) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return def;
    // A text that is no number counts as 0 and gives false, not the default.
    return toInt(column) != 0;
}

std::optional<qint64> SqlRow::toOptInt(QAnyStringView column) const
{
    if (value(column).isNull())
        return std::nullopt;
    return toInt(column);
}

std::optional<QString> SqlRow::toOptString(QAnyStringView column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

QVariantMap SqlRow::toMap() const
{
    QVariantMap map;
    // A repeated column name keeps its last value here, unlike in indexOf.
    for (int i = 0; i < size(); ++i)
        map.insert(_data->columns.at(i), value(i));
    return map;
}
