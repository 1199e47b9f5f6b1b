#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace a1 {

// One cell reference in A1 notation with its "$" anchoring. Equality and
// hashing ignore the anchoring.
class A1 {
public:
    static constexpr qint64 maxRowIndex = 1048576;
    static constexpr qint64 maxColumnIndex = 16384;

    // Throws AppError (invalid argument) when the row or column lies beyond
    // the limits.
    A1(const QString &letters, qint64 digits, bool columnAbsolute = false, bool rowAbsolute = false);

    static A1 fromVector(qint64 columnIndex, qint64 rowIndex, bool columnAbsolute = false, bool rowAbsolute = false);
    // Never throws: anything that is not a reference within the limits is none.
    static std::optional<A1> tryParse(QStringView text);

    const QString &letters() const { return _letters; }
    qint64 digits() const { return _digits; }
    bool columnAbsolute() const { return _columnAbsolute; }
    bool rowAbsolute() const { return _rowAbsolute; }
    qint64 column() const { return _column; }
    qint64 row() const { return _digits - 1; }

    int compareTo(const A1 &other) const;
    bool operator==(const A1 &other) const { return _letters == other._letters && _digits == other._digits; }
    bool operator!=(const A1 &other) const { return !(*this == other); }
    bool operator<(const A1 &other) const { return compareTo(other) < 0; }

    QString toString() const;

private:
    struct Unchecked {};
    A1(Unchecked, QString letters, qint64 digits, qint64 column, bool columnAbsolute, bool rowAbsolute);

    QString _letters;
    qint64 _digits;
    qint64 _column;
    bool _columnAbsolute;
    bool _rowAbsolute;
};

size_t qHash(const A1 &value, size_t seed = 0) noexcept;

} // namespace a1
