/*
 * Builds, orders and prints cell references. The row is kept as the 1-based number, the column
 * both as upper-case letters and as a 0-based index, and the two column forms must agree. The
 * public constructor derives the index from the letters, fromVector the letters from the index,
 * and tryParse reads letters from text and derives the index. The last two go through the
 * Unchecked constructor, so they must check the limits themselves first.
 */
#include "a1/a1.h"

#include "a1/a1_notation.h"
#include "a1/a1_tools.h"
#include "core/utils/app_error.h"

#include <QHash>
#include <limits>

namespace a1 {

namespace {

AppError formatError(const QString &text) { return AppError(text, AppError::Kind::InvalidArgument); }

void checkRow(qint64 rowIndex)
{
    if (rowIndex < 0)
        throw formatError(QStringLiteral("row %1 must be positive").arg(rowIndex));
    if (rowIndex > A1::maxRowIndex)
        throw formatError(QStringLiteral("row must be no greater than %1").arg(A1::maxRowIndex));
}

void checkColumnUpper(qint64 columnIndex)
{
    if (columnIndex > A1::maxColumnIndex)
        throw formatError(QStringLiteral("column must be no greater than %1").arg(A1::maxColumnIndex));
}

} // namespace

A1::A1(const QString &letters, qint64 digits, bool columnAbsolute, bool rowAbsolute)
    : _letters(letters.toUpper()),
      _digits(digits),
      _column(A1Tools::columnIndexOf(letters)),
      _columnAbsolute(columnAbsolute),
      _rowAbsolute(rowAbsolute)
{
    // The check takes the 0-based row, so digits 0 becomes -1 and throws.
    checkRow(digits - 1);
    checkColumnUpper(_column);
}

A1::A1(Unchecked, QString letters, qint64 digits, qint64 column, bool columnAbsolute, bool rowAbsolute)
    : _letters(std::move(letters)), _digits(digits), _column(column), _columnAbsolute(columnAbsolute), _rowAbsolute(rowAbsolute)
{
}

A1 A1::fromVector(qint64 columnIndex, qint64 rowIndex, bool columnAbsolute, bool rowAbsolute)
{
    checkRow(rowIndex);
    checkColumnUpper(columnIndex);
    // A negative column passes the upper check above and is rejected here, since a1Letters throws
    // for it. Column 26 with row 0 gives "AA" and digits 1.
    QString letters = A1Tools::a1Letters(columnIndex);
    return A1(Unchecked{}, std::move(letters), rowIndex + 1, columnIndex, columnAbsolute, rowAbsolute);
}

std::optional<A1> A1::tryParse(QStringView text)
{
    const auto match = A1Notation::instance().parse(text);
    if (!match)
        return std::nullopt;
    bool ok = false;
    const qint64 digits = match->row.toLongLong(&ok);
    // The grammar accepts a digit run of any length; one too long for qint64 fails here.
    if (!ok)
        return std::nullopt;
    const qint64 column = A1Tools::columnIndexOf(match->column);
    if (digits - 1 > maxRowIndex || column > maxColumnIndex)
        return std::nullopt;
    return A1(Unchecked{}, match->column, digits, column, match->columnAbsolute, match->rowAbsolute);
}

int A1::compareTo(const A1 &other) const
{
    // Compares the index, not the letters: Z (25) sorts before AA (26), where text order would put
    // AA first.
    if (_column != other._column)
        return _column < other._column ? -1 : 1;
    if (_digits != other._digits)
        return _digits < other._digits ? -1 : 1;
    return 0;
}

QString A1::toString() const
{
    QString text;
    text.reserve(_letters.size() + 22);
    if (_columnAbsolute)
        text += u'$';
    text += _letters;
    if (_rowAbsolute)
        text += u'$';
    text += QString::number(_digits);
    return text;
}

size_t qHash(const A1 &value, size_t seed) noexcept
{
    // Must use the same fields as operator==, or equal references could land in different hash
    // buckets.
    return qHashMulti(seed, value.letters(), value.digits());
}

} // namespace a1
