/*
 * Keeps cells in insertion order and finds them by a linear scan, with an exact lookup and a
 * case-insensitive fallback on top of it.
 */
#include "features/administration/domain/nsi_dictionary_row.h"

void NsiDictionaryRow::set(const QString &column, std::optional<QString> value)
{
    for (Cell &cell : _cells) {
        if (cell.first == column) {
            cell.second = std::move(value);
            return;
        }
    }
    _cells.append({column, std::move(value)});
}

std::optional<QString> NsiDictionaryRow::operator[](const QString &column) const
{
    for (const Cell &cell : _cells)
        if (cell.first == column)
            return cell.second;
    return std::nullopt;
}

std::optional<QString> NsiDictionaryRow::getColumn(const QString &column) const
{
    // An exact column holding none also falls through: with cells "ID" = "7" and then "id" = none,
    // asking for "id" gives "7".
    if (auto exact = (*this)[column])
        return exact;
    const QString lower = column.toLower();
    for (const Cell &cell : _cells)
        if (cell.first.toLower() == lower)
            return cell.second;
    return std::nullopt;
}
