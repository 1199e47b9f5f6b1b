#pragma once

#include <string_view>

#include <QAnyStringView>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>

// The values of a whole query result, row after row, under one list of
// column names.
struct SqlResultData {
    QStringList columns;
    QVariantList values;
};

// One row of a query result. Every row of a result shares the result's one
// value store, so reading many rows costs no allocation per row. Values are
// null (an invalid QVariant), qint64, double, QString or QByteArray, as
// SQLite stored them.
class SqlRow {
public:
    SqlRow() = default;
    // A row of its own (for tests and fakes); missing values read as null.
    SqlRow(const QStringList &columns, const QVariantList &values);
    SqlRow(std::shared_ptr<const SqlResultData> data, qsizetype offset)
        : _data(std::move(data)), _offset(offset) {}

    int size() const { return _data ? int(_data->columns.size()) : 0; }
    QStringList columnNames() const { return _data ? _data->columns : QStringList(); }
    // Index of a column by its exact name; -1 when the result has none.
    int indexOf(QAnyStringView column) const;
    bool contains(QAnyStringView column) const { return indexOf(column) >= 0; }

    // The value of a column; an invalid QVariant when the column is missing.
    QVariant value(QAnyStringView column) const;
    QVariant value(int index) const { return index >= 0 && index < size() ? _data->values[_offset + index] : QVariant(); }
    QVariant operator[](QAnyStringView column) const { return value(column); }
    QVariantList values() const;

    // Typed readers: a null or missing value gives the default.
    bool isNull(QAnyStringView column) const { return value(column).isNull(); }
    qint64 toInt(QAnyStringView column, qint64 def = 0) const;
    double toDouble(QAnyStringView column, double def = 0.0) const;
    QString toString(QAnyStringView column, const QString &def = {}) const;
    bool toBool(QAnyStringView column, bool def = false) const;
    std::optional<qint64> toOptInt(QAnyStringView column) const;
    std::optional<QString> toOptString(QAnyStringView column) const;

    QVariantMap toMap() const;

private:
    std::shared_ptr<const SqlResultData> _data;
    qsizetype _offset = 0;
};

using SqlRows = QList<SqlRow>;

// One value of a query row read as a number, as SQLite stored it: integers
// and reals as they are, anything else (null, text, blob) by its kind, a
// text or blob read by a query with its bytes (UTF-8 for a text), valid
// during the row's call only.
struct SqlNumber {
    enum class Type : quint8 { null, integer, real, other };
    Type type = Type::null;
    qint64 integer = 0;
    double real = 0.0;
    std::string_view bytes{};

    bool isNumber() const { return type == Type::integer || type == Type::real; }
    double toDouble() const { return type == Type::integer ? double(integer) : real; }
};
