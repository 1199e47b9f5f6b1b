/*
 * Builds cell values from typed text or raw data, prints them and compares them. A value is a kind
 * tag plus a union, and the tag decides which member may be read, so the switches here branch on
 * it first. Parsing tries the kinds in a fixed order and falls back to text. Printing comes in two
 * forms, a short one for display and a full one for the raw value, and equality and hashing follow
 * the same split by kind.
 */
#include "worksheet/core/models/cell_value.h"

#include "worksheet/core/models/duration_parser.h"
#include "worksheet/core/models/lenient_date_parser.h"
#include "core/utils/number_text.h"

#include <QHash>
#include <cmath>

namespace worksheet {

QString cellValueTypeName(CellValueType type)
{
    switch (type) {
    case CellValueType::text: return QStringLiteral("text");
    case CellValueType::number: return QStringLiteral("number");
    case CellValueType::boolean: return QStringLiteral("boolean");
    case CellValueType::formula: return QStringLiteral("formula");
    case CellValueType::error: return QStringLiteral("error");
    case CellValueType::date: return QStringLiteral("date");
    case CellValueType::duration: return QStringLiteral("duration");
    }
    return {};
}

CellValue CellValue::boolean(bool value)
{
    CellValue v(CellValueType::boolean);
    // Booleans share the number member as 0 or 1, so displaying, comparing and hashing them reads
    // _number too.
    v._number = value ? 1 : 0;
    return v;
}

CellValue CellValue::date(const QDateTime &value)
{
    // Starts as a plain eight-byte kind, then switches the tag and constructs the date in place.
    // The two steps belong together: the date tag makes the destructor destroy a QDateTime, so one
    // must exist by then.
    CellValue v(CellValueType::duration);
    v._type = CellValueType::date;
    new (&v._date) QDateTime(value);
    return v;
}

const QString &CellValue::noString()
{
    // The getter returns a reference, so the fallback for other kinds has to be an object that
    // outlives the call.
    static const QString none;
    return none;
}

const QDateTime &CellValue::noDate()
{
    static const QDateTime none;
    return none;
}

CellValue CellValue::duration(Duration value)
{
    CellValue v(CellValueType::duration);
    v._micros = value.count();
    return v;
}

// The order of the tests decides what ambiguous text becomes: formula, boolean, number, duration,
// date, then text. The stored string is the trimmed one, so " abc " gives the text "abc".
std::optional<CellValue> CellValue::parse(const QString &input, bool allowFormulas)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // With formulas disallowed, text starting with "=" is not special and runs through the tests
    // below.
    if (allowFormulas && text.startsWith(u'='))
        return formula(text);
    // "FALSE" is the longest word to match, so longer input skips the upper-casing. Any letter
    // case is accepted.
    if (text.size() <= 5) {
        const QString upper = text.toUpper();
        if (upper == u"TRUE")
            return boolean(true);
        if (upper == u"FALSE")
            return boolean(false);
    }
    double number = 0;
    if (numtext::gridParseDouble(text, &number))
        return CellValue::number(number);
    if (const auto duration = DurationParser::tryParse(text))
        return CellValue::duration(*duration);
    if (const auto date = LenientDateParser::tryParse(text))
        return CellValue::date(*date);
    return CellValue::text(text);
}

QString durationDefaultText(Duration value)
{
    const qint64 micros = value.count();
    // Negating in unsigned arithmetic also works for the smallest qint64, whose positive
    // counterpart does not fit in a qint64.
    const quint64 magnitude = micros < 0 ? quint64(0) - quint64(micros) : quint64(micros);
    // Hours take the whole rest and do not wrap at 24, while minutes and seconds are reduced
    // modulo 60. For -3725000500 microseconds this gives 1, 2, 5 and a fraction of 500, printed as
    // "-1:02:05.000500".
    const quint64 hours = magnitude / 3600000000ULL;
    const quint64 minutes = magnitude / 60000000ULL % 60;
    const quint64 seconds = magnitude / 1000000ULL % 60;
    const quint64 fraction = magnitude % 1000000ULL;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(micros < 0 ? QStringLiteral("-") : QString())
        .arg(hours)
        .arg(minutes, 2, 10, QChar(u'0'))
        .arg(seconds, 2, 10, QChar(u'0'))
        .arg(fraction, 6, 10, QChar(u'0'));
}

QString dateTimeDefaultText(const QDateTime &value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    const int year = date.year();
    // The sign is written apart from the padded digits, so year -44 becomes "-0044".
    QString text = year < 0 ? QStringLiteral("-%1").arg(-year, 4, 10, QChar(u'0')) : QStringLiteral("%1").arg(year, 4, 10, QChar(u'0'));
    text += QStringLiteral("-%1-%2 %3:%4:%5.%6")
                .arg(date.month(), 2, 10, QChar(u'0'))
                .arg(date.day(), 2, 10, QChar(u'0'))
                .arg(time.hour(), 2, 10, QChar(u'0'))
                .arg(time.minute(), 2, 10, QChar(u'0'))
                .arg(time.second(), 2, 10, QChar(u'0'))
                .arg(time.msec(), 3, 10, QChar(u'0'));
    // Only a UTC value gets the suffix; other time specs print without any zone mark.
    if (value.timeSpec() == Qt::UTC)
        text += u'Z';
    return text;
}

QString CellValue::displayValue() const
{
    switch (_type) {
    case CellValueType::number:
        return numtext::gridDisplayNumber(_number);
    case CellValueType::boolean:
        return _number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellValueType::date: {
        // Shows the calendar date alone; the time of day appears only in rawText.
        const QDate date = _date.date();
        return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month(), 2, 10, QChar(u'0')).arg(date.day(), 2, 10, QChar(u'0'));
    }
    case CellValueType::duration: {
        // Same unsigned negation as in durationDefaultText, but the fraction is cut off, not
        // rounded: 1999999 microseconds show as "0:00:01".
        const quint64 magnitude = _micros < 0 ? quint64(0) - quint64(_micros) : quint64(_micros);
        return QStringLiteral("%1%2:%3:%4")
            .arg(_micros < 0 ? QStringLiteral("-") : QString())
            .arg(magnitude / 3600000000ULL)
            .arg(magnitude / 60000000ULL % 60, 2, 10, QChar(u'0'))
            .arg(magnitude / 1000000ULL % 60, 2, 10, QChar(u'0'));
    }
    case CellValueType::text:
    case CellValueType::formula:
    case CellValueType::error:
        break;
    }
    return _string;
}

QString CellValue::rawText() const
{
    switch (_type) {
    case CellValueType::number: return numtext::gridDefaultDoubleText(_number);
    case CellValueType::boolean: return _number != 0 ? QStringLiteral("true") : QStringLiteral("false");
    case CellValueType::date: return dateTimeDefaultText(_date);
    case CellValueType::duration: return durationDefaultText(durationValue());
    default: return _string;
    }
}

QString CellValue::toString() const
{
    return QStringLiteral("CellValue.") + cellValueTypeName(_type) + u'(' + rawText() + u')';
}

bool CellValue::operator==(const CellValue &other) const
{
    // Must come first: the switch reads the same union member from both sides, and that member is
    // alive in both only if the kinds agree. It also keeps the text "5" apart from the number 5.
    if (_type != other._type)
        return false;
    switch (_type) {
    case CellValueType::number: return _number == other._number;
    case CellValueType::boolean: return _number == other._number;
    case CellValueType::date: return _date == other._date;
    case CellValueType::duration: return _micros == other._micros;
    default: return _string == other._string;
    }
}

// Mixes the kind in with the payload because equality depends on both, so the number 1 and the
// boolean true get different input.
size_t qHash(const CellValue &value, size_t seed) noexcept
{
    switch (value.type()) {
    case CellValueType::number:
    case CellValueType::boolean:
        return qHashMulti(seed, int(value.type()), value.numberValue());
    case CellValueType::date:
        // QDateTime equality compares moments, so hashing the epoch milliseconds lets equal
        // moments in different zones hash alike.
        return qHashMulti(seed, int(value.type()), value.dateValue().toMSecsSinceEpoch());
    case CellValueType::duration:
        return qHashMulti(seed, int(value.type()), value.durationValue().count());
    default:
        return qHashMulti(seed, int(value.type()), value.stringValue());
    }
}

} // namespace worksheet
