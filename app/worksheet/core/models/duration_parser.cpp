/*
 * Reads a duration in one pass with a single index that moves over the sign, hours, minutes and
 * optional seconds, and gives up at the first character that does not fit.
 */
#include "worksheet/core/models/duration_parser.h"

namespace worksheet {

namespace {

bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

int twoDigits(QStringView text, qsizetype at) { return (text[at].unicode() - u'0') * 10 + (text[at + 1].unicode() - u'0'); }

} // namespace

std::optional<Duration> DurationParser::tryParse(QStringView text)
{
    // Hours above this overflow a signed 64-bit count of microseconds; such
    // texts are no duration.
    constexpr qint64 maxHours = 2562047787;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const bool negative = n > 0 && text[0] == u'-';
    if (negative)
        ++i;
    const qsizetype hoursStart = i;
    qint64 hours = 0;
    for (; i < n && isAsciiDigit(text[i]); ++i) {
        hours = hours * 10 + (text[i].unicode() - u'0');
        // Tested after every digit, so a long run of digits is refused before the accumulator
        // itself can overflow.
        if (hours > maxHours)
            return std::nullopt;
    }
    if (i == hoursStart || i >= n || text[i] != u':')
        return std::nullopt;
    ++i;
    if (i + 2 > n || !isAsciiDigit(text[i]) || !isAsciiDigit(text[i + 1]))
        return std::nullopt;
    const int minutes = twoDigits(text, i);
    i += 2;
    int seconds = 0;
    if (i < n) {
        // The length test comes before the digit reads, keeping them in bounds, and also refuses
        // anything after the seconds.
        if (text[i] != u':' || i + 3 != n || !isAsciiDigit(text[i + 1]) || !isAsciiDigit(text[i + 2]))
            return std::nullopt;
        seconds = twoDigits(text, i + 1);
    }
    if (minutes > 59 || seconds > 59)
        return std::nullopt;
    // The largest accepted text, 2562047787:59:59, gives 9223372036799000000, which still fits a
    // signed 64-bit count with either sign.
    const qint64 micros = hours * 3600000000LL + minutes * 60000000LL + seconds * 1000000LL;
    return Duration(negative ? -micros : micros);
}

} // namespace worksheet
