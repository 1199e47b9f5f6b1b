#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// One row of a reference-data dictionary: its cells in the order of the
// answer, each a column name and a value text (none for a null value).
// Column names of one download are shared between rows, so a page costs
// little more than its values.
class NsiDictionaryRow {
public:
    using Cell = std::pair<QString, std::optional<QString>>;

    // A later cell of the same column replaces the earlier value in place.
    void set(const QString &column, std::optional<QString> value);

    // The value of the column of exactly that name when it has one;
    // otherwise the value of the first column whose lower-cased name equals
    // the lower-cased asked name; none when no column matches.
    std::optional<QString> getColumn(const QString &column) const;
    // The value of the column of exactly that name.
    std::optional<QString> operator[](const QString &column) const;
    // getColumn, with empty text for none.
    QString textOf(const QString &column) const { return getColumn(column).value_or(QString()); }

    const QList<Cell> &cells() const { return _cells; }
    bool isEmpty() const { return _cells.isEmpty(); }

private:
    QList<Cell> _cells;
};
