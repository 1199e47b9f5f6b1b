#pragma once

#include "shared/data/json_support.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The dump tool's staging files and the tolerant readers of their rows. A
// file is a JSON list; a row is one object of it, its keys the legacy column
// names in whatever letter case the legacy database used. No reader of a
// row fails: what cannot be read turns into none, 0 or "".
namespace legacyjson {

using Row = Json; // an object

// A number of a staging file beyond the range of a double. The dump tool
// writes the largest double with fifteen digits (1.79769313486232E308),
// which rounds past it; such a number is read as the largest double of its
// sign, so that the rest of the file is not lost with it.
struct OutOfRangeNumber {
    std::size_t row = 0; // index of the row in Rows
    std::string key;     // the row's member that holds the number
    std::string text;    // the number as the file writes it
    double value = 0;    // the largest double of the number's sign
};

// The object rows of one staging file in file order.
class Rows {
public:
    Rows();
    ~Rows();
    Rows(Rows &&) noexcept;
    Rows &operator=(Rows &&) noexcept;

    std::size_t size() const;
    bool empty() const;
    const Row &operator[](std::size_t i) const;
    // The numbers of the rows that were read as the largest double, in file
    // order.
    const std::vector<OutOfRangeNumber> &outOfRange() const;

private:
    friend std::optional<Rows> rowsFromText(const QByteArray &, std::size_t &);
    std::vector<Row> _rows;
    std::vector<OutOfRangeNumber> _outOfRange;
};

// The objects of a staging file's top-level list; any other element is
// left out, and a text that holds no list has no rows. A number beyond the
// range of a double reads as the largest double of its sign. None when the
// text is no JSON: errorAt is then the byte where the reading stopped.
std::optional<Rows> rowsFromText(const QByteArray &utf8, std::size_t &errorAt);

// The value of the first alias that names a key of the row (letter case
// ignored, aliases in their order, keys in row order); nullptr when none
// does. A key present with null ends the search.
const Json *jsonPick(const Row &row, const QStringList &aliases);

// Integers unchanged; reals rounded half away from zero; trimmed texts of a
// whole integer with an optional sign. Everything else: none.
std::optional<qint64> jsonInt(const Json *value);
// Reals and integers; texts with "," read as ".". Everything else: 0.
double jsonDouble(const Json *value);
// The value's text without U+0003; "" for none.
QString jsonStr(const Json *value);
// 0 or 1: truth values, integers (non-zero is 1), "true"/"yes".
int jsonBoolInt(const Json *value);

QString sanitizeAccessImportedText(QString text);

// The four codes of a legacy title cell: vertical and horizontal alignment,
// orientation and indent.
struct LegacyTitleTchars {
    QString alignVertical;
    QString alignHorizontal;
    int orientation = 0;
    int indent = 0;
};
LegacyTitleTchars parseLegacyTitleTchars(const QString &codes);

// The four combinations every field is read with.
inline std::optional<qint64> pickInt(const Row &row, const QStringList &aliases)
{
    return jsonInt(jsonPick(row, aliases));
}
inline double pickDouble(const Row &row, const QStringList &aliases)
{
    return jsonDouble(jsonPick(row, aliases));
}
inline QString pickStr(const Row &row, const QStringList &aliases)
{
    return jsonStr(jsonPick(row, aliases));
}
inline int pickFlag(const Row &row, const QStringList &aliases)
{
    return jsonBoolInt(jsonPick(row, aliases));
}
// Whether any alias names a key of the row (null values included).
bool hasKey(const Row &row, const QStringList &aliases);
// Whether the key that jsonPick finds holds null (a missing key does not).
bool hasNullValue(const Row &row, const QStringList &aliases);
// Whether the number is itself the value that jsonPick finds in its row
// (not one nested in it, nor one of another key).
bool isPickedNumber(const Row &row, const OutOfRangeNumber &number, const QStringList &aliases);

} // namespace legacyjson
