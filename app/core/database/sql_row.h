#pragma once

#include <QAnyStringView>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>

// One row of a query result. The column names are shared by every row of one
// result, so a row costs one value list and a pointer. Values are null
// (an invalid QVariant), qint64, double, QString or QByteArray, as SQLite
// stored them.
class SqlRow {
public:
    SqlRow() = default;
    SqlRow(std::shared_ptr<const QStringList> columns, QVariantList values)
        : _columns(std::move(columns)), _values(std::move(values)) {}

    int size() const { return int(_values.size()); }
    QStringList columnNames() const { return _columns ? *_columns : QStringList(); }
    // Index of a column by its exact name; -1 when the result has none.
    int indexOf(QAnyStringView column) const;
    bool contains(QAnyStringView column) const { return indexOf(column) >= 0; }

    // The value of a column; an invalid QVariant when the column is missing.
    QVariant value(QAnyStringView column) const;
    QVariant value(int index) const { return index >= 0 && index < _values.size() ? _values[index] : QVariant(); }
    QVariant operator[](QAnyStringView column) const { return value(column); }
    const QVariantList &values() const { return _values; }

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
    std::shared_ptr<const QStringList> _columns;
    QVariantList _values;
};

using SqlRows = QList<SqlRow>;
