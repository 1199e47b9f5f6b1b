/*
 * Tries five anchored patterns in a fixed order on the trimmed text, and the first that matches
 * decides the outcome. A match whose month name, date or time turns out invalid ends the search
 * with no result instead of moving on to the next pattern. The name and date helpers report
 * failure as 0 or an empty optional, which tryParse passes on.
 */
#include "worksheet/core/models/lenient_date_parser.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace worksheet {

namespace {

// Returns 1 to 12, or 0 for an unknown name. Only the full name or exactly three letters count:
// "Mar" gives 3, while "Sept" gives 0. The first three letters are unique among the months, so the
// order of the array does not affect the match.
int monthOfName(const QString &name)
{
    static const char *const names[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};
    const QString lower = name.toLower();
    for (int i = 0; i < 12; ++i) {
        const QLatin1StringView full(names[i]);
        if (lower == full || (lower.size() == 3 && full.startsWith(lower)))
            return i + 1;
    }
    return 0;
}

int twoDigitYear(int yy) { return yy <= 68 ? 2000 + yy : 1900 + yy; }

std::optional<QDateTime> localDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0));
}

// The patterns are compiled once, and tryParse picks them by position, so their order and capture
// group numbers must stay in step with it. The \2 back-reference makes the second separator equal
// the first.
const QRegularExpression &re(int which)
{
    using O = QRegularExpression;
    static const QRegularExpression patterns[] = {
        O(QStringLiteral("^(\\d{4})([-/])(\\d{1,2})\\2(\\d{1,2})"
                         "(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,6}))?)?(Z)?)?$"),
          O::CaseInsensitiveOption),
        O(QStringLiteral("^(\\d{4})-([a-z]+)-(\\d{1,2})$"), O::CaseInsensitiveOption),
        O(QStringLiteral("^(\\d{1,2})([-/ ])([a-z]+)\\2(\\d{4}|\\d{2})$"), O::CaseInsensitiveOption),
        O(QStringLiteral("^([a-z]+) (\\d{1,2}),? (\\d{4})$"), O::CaseInsensitiveOption),
        O(QStringLiteral("^(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{4})$")),
    };
    return patterns[which];
}

} // namespace

std::optional<QDateTime> LenientDateParser::tryParse(QStringView input)
{
    const QString text = input.trimmed().toString();
    // Spares most cell texts the regular expressions. The accepted forms run from 8 to 27
    // characters and start with a letter or digit, so no readable date is lost here.
    if (text.size() < 6 || text.size() > 40 || !text[0].isLetterOrNumber())
        return std::nullopt;

    if (auto m = re(0).match(text); m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        if (!date.isValid())
            return std::nullopt;
        QTime time(0, 0);
        if (m.capturedLength(5) > 0) {
            int micros = 0;
            // The fraction is padded on the right to microseconds and then cut to milliseconds:
            // ".5" becomes 500000 and gives 500 ms, ".123456" gives 123 ms.
            if (m.capturedLength(8) > 0)
                micros = m.captured(8).leftJustified(6, u'0').toInt();
            time = QTime(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt(), micros / 1000);
            if (!time.isValid())
                return std::nullopt;
        }
        // The pattern allows the "Z" only after a time, so a bare date is always local.
        if (m.capturedLength(9) > 0)
            return QDateTime(date, time, Qt::UTC);
        return QDateTime(date, time);
    }
    if (auto m = re(1).match(text); m.hasMatch()) {
        const int month = monthOfName(m.captured(2));
        return month ? localDate(m.captured(1).toInt(), month, m.captured(3).toInt()) : std::nullopt;
    }
    if (auto m = re(2).match(text); m.hasMatch()) {
        const int month = monthOfName(m.captured(3));
        int year = m.captured(4).toInt();
        // The number of digits typed decides, not the value, so "0024" stays the year 24.
        if (m.capturedLength(4) == 2)
            year = twoDigitYear(year);
        return month ? localDate(year, month, m.captured(1).toInt()) : std::nullopt;
    }
    if (auto m = re(3).match(text); m.hasMatch()) {
        const int month = monthOfName(m.captured(1));
        return month ? localDate(m.captured(3).toInt(), month, m.captured(2).toInt()) : std::nullopt;
    }
    if (auto m = re(4).match(text); m.hasMatch()) {
        int month = m.captured(1).toInt();
        int day = m.captured(3).toInt();
        // 25.12.2024 is swapped to month 12, day 25, while 03/04/2024 stays March 4. With
        // 13/13/2024 nothing is swapped and localDate refuses month 13.
        if (month > 12 && day <= 12)
            std::swap(month, day);
        return localDate(m.captured(4).toInt(), month, day);
    }
    return std::nullopt;
}

} // namespace worksheet
