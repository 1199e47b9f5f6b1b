#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

namespace worksheet {

enum class CellValueType { text, number, boolean, formula, error, date, duration };

QString cellValueTypeName(CellValueType type);

// Signed duration with microsecond resolution.
using Duration = std::chrono::microseconds;

// What a cell holds: a kind and its raw value. Immutable.
class CellValue {
public:
    static CellValue text(const QString &value) { return CellValue(CellValueType::text, value); }
    static CellValue number(double value)
    {
        CellValue v(CellValueType::number);
        v._number = value;
        return v;
    }
    static CellValue boolean(bool value);
    // The raw value keeps the leading "=".
    static CellValue formula(const QString &value) { return CellValue(CellValueType::formula, value); }
    static CellValue error(const QString &value) { return CellValue(CellValueType::error, value); }
    static CellValue date(const QDateTime &value);
    static CellValue duration(Duration value);

    // The value that typed text stands for, or none for blank text. Never
    // produces an error value.
    static std::optional<CellValue> parse(const QString &text, bool allowFormulas = true);

    CellValue(const CellValue &other) noexcept : _type(other._type) { copyPayload(other); }
    CellValue(CellValue &&other) noexcept : _type(other._type) { movePayload(other); }
    CellValue &operator=(const CellValue &other) noexcept
    {
        if (this != &other) {
            destroyPayload();
            _type = other._type;
            copyPayload(other);
        }
        return *this;
    }
    CellValue &operator=(CellValue &&other) noexcept
    {
        if (this != &other) {
            destroyPayload();
            _type = other._type;
            movePayload(other);
        }
        return *this;
    }
    ~CellValue() { destroyPayload(); }

    CellValueType type() const { return _type; }
    bool isText() const { return _type == CellValueType::text; }
    bool isNumber() const { return _type == CellValueType::number; }

    // Raw values; each answers its zero value for another kind.
    const QString &stringValue() const { return holdsString() ? _string : noString(); }
    double numberValue() const { return holdsNumber() ? _number : 0; }
    bool booleanValue() const { return holdsNumber() && _number != 0; }
    const QDateTime &dateValue() const { return _type == CellValueType::date ? _date : noDate(); }
    Duration durationValue() const { return Duration(_type == CellValueType::duration ? _micros : 0); }

    // Text of the value as the grid and the in-cell editor show it.
    QString displayValue() const;
    // Default text of the raw value ("5.0" for the number 5, "true" for a
    // boolean); the number format kind "text" shows it.
    QString rawText() const;
    // "CellValue.number(2.5)".
    QString toString() const;

    bool operator==(const CellValue &other) const;
    bool operator!=(const CellValue &other) const { return !(*this == other); }

private:
    // type is text, formula or error.
    CellValue(CellValueType type, const QString &string) : _type(type) { new (&_string) QString(string); }
    // type is a number, boolean, duration or (set right after) date.
    explicit CellValue(CellValueType type) : _type(type), _number(0) {}

    bool holdsNumber() const { return _type == CellValueType::number || _type == CellValueType::boolean; }
    bool holdsString() const { return ((1u << unsigned(_type)) & kStringKinds) != 0; }
    // Kinds whose payload is an object of its own, not eight plain bytes.
    bool holdsObject() const { return ((1u << unsigned(_type)) & (kStringKinds | 1u << unsigned(CellValueType::date))) != 0; }
    static constexpr unsigned kStringKinds = 1u << unsigned(CellValueType::text) | 1u << unsigned(CellValueType::formula)
                                             | 1u << unsigned(CellValueType::error);
    static const QString &noString();
    static const QDateTime &noDate();

    // Only the member of the union that the kind uses is alive: a number is
    // copied as its eight bytes, without a string or a date to touch (a grid
    // keeps and copies thousands of them).
    void copyPayload(const CellValue &other) noexcept
    {
        if (!other.holdsObject())
            std::memcpy(&_micros, &other._micros, sizeof _micros); // _number or _micros, whichever is alive
        else if (other.holdsString())
            new (&_string) QString(other._string);
        else
            new (&_date) QDateTime(other._date);
    }
    void movePayload(CellValue &other) noexcept
    {
        if (!other.holdsObject())
            std::memcpy(&_micros, &other._micros, sizeof _micros);
        else if (other.holdsString())
            new (&_string) QString(std::move(other._string));
        else
            new (&_date) QDateTime(std::move(other._date));
    }
    void destroyPayload() noexcept
    {
        if (!holdsObject())
            return;
        if (holdsString())
            _string.~QString();
        else
            _date.~QDateTime();
    }

    CellValueType _type;
    union {
        double _number; // number, and 0 or 1 for a boolean
        qint64 _micros;
        QString _string; // text, formula and error
        QDateTime _date;
    };
};

size_t qHash(const CellValue &value, size_t seed = 0) noexcept;

// Text forms of the raw date and duration values, as a date-time and a
// duration print themselves: "2024-03-05 14:07:09.000", "1:30:00.000000".
QString dateTimeDefaultText(const QDateTime &value);
QString durationDefaultText(Duration value);

} // namespace worksheet
