#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

namespace worksheet {

enum class CellValueType { text, number, boolean, formula, error, date, duration };

QString cellValueTypeName(CellValueType type);

// Signed duration with microsecond resolution.
using Duration = std::chrono::microseconds;

// What a cell holds: a kind and its raw value. Immutable.
class CellValue {
public:
    static CellValue text(const QString &value) { return CellValue(CellValueType::text, value); }
    static CellValue number(double value);
    static CellValue boolean(bool value);
    // The raw value keeps the leading "=".
    static CellValue formula(const QString &value) { return CellValue(CellValueType::formula, value); }
    static CellValue error(const QString &value) { return CellValue(CellValueType::error, value); }
    static CellValue date(const QDateTime &value);
    static CellValue duration(Duration value);

    // The value that typed text stands for, or none for blank text. Never
    // produces an error value.
    static std::optional<CellValue> parse(const QString &text, bool allowFormulas = true);

    CellValueType type() const { return _type; }
    bool isText() const { return _type == CellValueType::text; }
    bool isNumber() const { return _type == CellValueType::number; }

    // Raw values; each answers its zero value for another kind.
    const QString &stringValue() const { return _string; }
    double numberValue() const { return _number; }
    bool booleanValue() const { return _number != 0; }
    const QDateTime &dateValue() const { return _date; }
    Duration durationValue() const { return Duration(_micros); }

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
    CellValue(CellValueType type, const QString &string) : _type(type), _string(string) {}
    explicit CellValue(CellValueType type) : _type(type) {}

    CellValueType _type;
    QString _string;
    double _number = 0; // number, and 0 or 1 for a boolean
    qint64 _micros = 0;
    QDateTime _date;
};

size_t qHash(const CellValue &value, size_t seed = 0) noexcept;

// Text forms of the raw date and duration values, as a date-time and a
// duration print themselves: "2024-03-05 14:07:09.000", "1:30:00.000000".
QString dateTimeDefaultText(const QDateTime &value);
QString durationDefaultText(Duration value);

} // namespace worksheet
