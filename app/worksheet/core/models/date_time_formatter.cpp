/*
 * Renders date-times and durations according to a cell's format code. For a date-time, quoted or
 * escaped literals are first taken out of the code, the remainder is split into tokens, each
 * ambiguous m is settled as month or minute, and the tokens are then printed in order. These steps
 * depend on each other and must keep that order. Durations skip the tokens: the code only selects
 * one of a few fixed layouts.
 */
#include "worksheet/core/models/date_time_formatter.h"

#include "worksheet/core/models/format_literals.h"

#include <QStringList>
#include <vector>

namespace worksheet {

namespace {

// mmAmbig and mAmbig exist only between tokenize and resolveAmbiguousM, which turns them into one
// of the last four kinds. monthPadded comes straight from "MM" and is never ambiguous.
enum class DateToken {
    yyyy, yy, mmmmm, mmmm, mmm, monthPadded, mmAmbig, mAmbig, dddd, ddd, dd, d,
    hourH24Padded, hourH24, hh, h, ss, s, fracSec1, fracSec2, fracSec3,
    ampmUpper, ampmLower, apUpper, apLower, literal,
    minPadded, minUnpadded, monPadded, monUnpadded,
};

struct FmtToken {
    DateToken kind;
    QChar ch; // the character of a literal
};

// A character at or above this code point stands for an extracted literal; its distance from the
// base is the index into the literal list.
constexpr char16_t kLiteralBase = kFormatLiteralBase;

const char *const monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
// Monday comes first because QDate::dayOfWeek counts from 1 for Monday. The names are English
// whatever the locale.
const char *const dayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};


bool isSeconds(DateToken kind) { return kind == DateToken::ss || kind == DateToken::s; }
bool isHour(DateToken kind)
{
    return kind == DateToken::hourH24Padded || kind == DateToken::hourH24 || kind == DateToken::hh || kind == DateToken::h;
}

// Case-sensitive prefix test, kept inline: it runs for every pattern at
// every position of the code.
inline bool hasPrefix(QStringView text, QStringView prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (qsizetype k = 0; k < prefix.size(); ++k)
        if (text[k] != prefix[k])
            return false;
    return true;
}

// Splits the code from left to right, taking the first pattern that fits at each position. A
// character that starts no pattern becomes a literal token of its own.
std::vector<FmtToken> tokenize(const QString &code)
{
    struct Pattern {
        QStringView pattern;
        DateToken kind;
    };
    // Tried before the other patterns; otherwise the m in "am/pm" would be read as a month or
    // minute.
    static constexpr Pattern ampm[] = {{u"AM/PM", DateToken::ampmUpper}, {u"am/pm", DateToken::ampmLower}, {u"A/P", DateToken::apUpper}, {u"a/p", DateToken::apLower}};
    // Longer patterns must precede their own prefixes, or "yyyy" would split into two yy tokens.
    // Case matters: MM is always a month and HH a 24-hour clock, while mm and hh depend on the
    // rest of the code.
    static constexpr Pattern patterns[] = {{u"yyyy", DateToken::yyyy}, {u"yy", DateToken::yy},         {u"mmmmm", DateToken::mmmmm},
                    {u"mmmm", DateToken::mmmm}, {u"mmm", DateToken::mmm},       {u"MM", DateToken::monthPadded},
                    {u"mm", DateToken::mmAmbig}, {u"m", DateToken::mAmbig},     {u"dddd", DateToken::dddd},
                    {u"ddd", DateToken::ddd},   {u"dd", DateToken::dd},         {u"d", DateToken::d},
                    {u"HH", DateToken::hourH24Padded}, {u"H", DateToken::hourH24}, {u"hh", DateToken::hh},
                    {u"h", DateToken::h},       {u"ss", DateToken::ss},         {u"s", DateToken::s}};
    std::vector<FmtToken> tokens;
    // Each token uses up at least one character, so the vector never has to grow.
    tokens.reserve(size_t(code.size()));
    const QStringView view(code);
    qsizetype i = 0;
    while (i < view.size()) {
        const QStringView rest = view.mid(i);
        bool matched = false;
        for (const auto &p : ampm) {
            if (hasPrefix(rest, p.pattern)) {
                tokens.push_back({p.kind, QChar()});
                i += p.pattern.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            for (const auto &p : patterns) {
                if (hasPrefix(rest, p.pattern)) {
                    tokens.push_back({p.kind, QChar()});
                    i += p.pattern.size();
                    matched = true;
                    break;
                }
            }
        }
        // Here i already points past the seconds. A dot counts as a fraction only directly after
        // seconds and before a zero; elsewhere it stays a literal.
        if (matched && isSeconds(tokens.back().kind) && i + 1 < view.size() && view[i] == u'.' && view[i + 1] == u'0') {
            qsizetype j = i + 1;
            while (j < view.size() && view[j] == u'0')
                ++j;
            // For "ss.00", i is 2 and j ends at 5, so zeros is 2. More than three zeros are all
            // consumed but print as three digits, the resolution of QTime.
            const qsizetype zeros = j - i - 1;
            const DateToken kind = zeros == 1 ? DateToken::fracSec1 : zeros == 2 ? DateToken::fracSec2 : DateToken::fracSec3;
            tokens.push_back({kind, QChar()});
            i = j;
            continue;
        }
        if (!matched) {
            tokens.push_back({DateToken::literal, view[i]});
            ++i;
        }
    }
    return tokens;
}

// Decides what m and mm mean from their neighbours, skipping literals. In "h:mm" the hour before
// makes it a minute, in "mm:ss" the seconds after do, and in "yyyy-mm-dd" neither applies, so it
// is a month. In a time format each of them is a minute.
void resolveAmbiguousM(std::vector<FmtToken> &tokens, bool timeKind)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        FmtToken &token = tokens[i];
        if (token.kind != DateToken::mmAmbig && token.kind != DateToken::mAmbig)
            continue;
        bool minute = timeKind;
        if (!minute) {
            // The decrement sits in the condition so that the unsigned index stops after 0 instead
            // of wrapping round. Only the nearest token that is not a literal counts.
            for (size_t j = i; j-- > 0;) {
                if (tokens[j].kind == DateToken::literal)
                    continue;
                minute = isHour(tokens[j].kind);
                break;
            }
        }
        // The token after is consulted only if the one before was no hour.
        if (!minute) {
            for (size_t j = i + 1; j < tokens.size(); ++j) {
                if (tokens[j].kind == DateToken::literal)
                    continue;
                minute = isSeconds(tokens[j].kind);
                break;
            }
        }
        const bool padded = token.kind == DateToken::mmAmbig;
        token.kind = minute ? (padded ? DateToken::minPadded : DateToken::minUnpadded)
                            : (padded ? DateToken::monPadded : DateToken::monUnpadded);
    }
}

// Writes the number straight into the output without a temporary string. The width is a minimum
// that excludes the sign: -44 at width 4 gives "-0044", and 2024 at width 2 stays whole.
void appendPadded(QString &out, int value, int width)
{
    char16_t digits[12];
    int count = 0;
    unsigned magnitude = unsigned(value < 0 ? -value : value);
    // Digits come out lowest first and are appended in reverse below. The loop runs at least once,
    // so 0 yields one digit.
    do {
        digits[count++] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0)
        out += u'-';
    for (int i = count; i < width; ++i)
        out += u'0';
    while (count > 0)
        out += QChar(digits[--count]);
}

QString two(int value)
{
    QString out;
    appendPadded(out, value, 2);
    return out;
}

} // namespace

QString DateTimeFormatter::formatDateTime(const QDateTime &value, const CellFormat &format)
{
    QStringList literals;
    const QString code = extractFormatLiterals(format.formatCode, &literals);
    std::vector<FmtToken> tokens = tokenize(code);
    resolveAmbiguousM(tokens, format.type == CellFormatType::time);
    // Needs a pass of its own, because the AM/PM mark usually follows the hour it affects.
    bool twelveHour = false;
    for (const FmtToken &token : tokens)
        twelveHour = twelveHour || token.kind == DateToken::ampmUpper || token.kind == DateToken::ampmLower
                     || token.kind == DateToken::apUpper || token.kind == DateToken::apLower;

    const QDate date = value.date();
    const QTime time = value.time();
    const int hour = time.hour();
    // On the 12-hour clock both 0 and 12 show as 12, and 13 shows as 1. Only h and hh use this
    // value; H and HH print the 24-hour one even beside an AM/PM mark.
    const int clockHour = twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
    const bool pm = hour >= 12;
    // An invalid date reports 0 for month and weekday, and the clamp keeps the table index in
    // range by falling back to the first name.
    const QLatin1StringView month(monthNames[std::clamp(date.month(), 1, 12) - 1]);
    const QLatin1StringView day(dayNames[std::clamp(date.dayOfWeek(), 1, 7) - 1]);

    QString out;
    out.reserve(code.size() + 16);
    for (const FmtToken &token : tokens) {
        switch (token.kind) {
        case DateToken::yyyy:
            appendPadded(out, date.year(), 4);
            break;
        // The second modulo keeps the result from 0 to 99 for negative years too: -44 gives 56,
        // and 2024 gives 24.
        case DateToken::yy: appendPadded(out, ((date.year() % 100) + 100) % 100, 2); break;
        case DateToken::mmmmm: out += month.left(1); break;
        case DateToken::mmmm: out += month; break;
        case DateToken::mmm: out += month.left(3); break;
        case DateToken::monthPadded:
        case DateToken::monPadded: appendPadded(out, date.month(), 2); break;
        case DateToken::monUnpadded: appendPadded(out, date.month(), 1); break;
        case DateToken::minPadded: appendPadded(out, time.minute(), 2); break;
        case DateToken::minUnpadded: appendPadded(out, time.minute(), 1); break;
        case DateToken::dddd: out += day; break;
        case DateToken::ddd: out += day.left(3); break;
        case DateToken::dd: appendPadded(out, date.day(), 2); break;
        case DateToken::d: appendPadded(out, date.day(), 1); break;
        case DateToken::hourH24Padded: appendPadded(out, hour, 2); break;
        case DateToken::hourH24: appendPadded(out, hour, 1); break;
        case DateToken::hh: appendPadded(out, clockHour, 2); break;
        case DateToken::h: appendPadded(out, clockHour, 1); break;
        case DateToken::ss: appendPadded(out, time.second(), 2); break;
        case DateToken::s: appendPadded(out, time.second(), 1); break;
        // The dot was consumed with the zeros in tokenize, so each fraction case writes it again.
        // Digits are cut, not rounded, so no carry into the seconds is needed: 987 ms print as
        // ".9", ".98" or ".987".
        case DateToken::fracSec1: out += u'.';
            appendPadded(out, time.msec() / 100, 1); break;
        case DateToken::fracSec2: out += u'.';
            appendPadded(out, time.msec() / 10, 2); break;
        case DateToken::fracSec3: out += u'.';
            appendPadded(out, time.msec(), 3); break;
        case DateToken::ampmUpper: out += pm ? QStringLiteral("PM") : QStringLiteral("AM"); break;
        case DateToken::ampmLower: out += pm ? QStringLiteral("pm") : QStringLiteral("am"); break;
        case DateToken::apUpper: out += pm ? u'P' : u'A'; break;
        case DateToken::apLower: out += pm ? u'p' : u'a'; break;
        case DateToken::literal: {
            const QChar c = token.ch;
            // A code point in the range of the list is swapped for the literal text it stands for;
            // any other character is printed as it is.
            if (c.unicode() >= kLiteralBase && c.unicode() - kLiteralBase < literals.size())
                out += literals[c.unicode() - kLiteralBase];
            else
                out += c;
            break;
        }
        // resolveAmbiguousM has replaced both kinds by now; they are listed so that the switch
        // covers the whole enum.
        case DateToken::mmAmbig:
        case DateToken::mAmbig: break;
        }
    }
    return out;
}

// Looks only for markers in the code and prints none of its other characters. Brackets choose the
// unit that collects the whole amount: 5405 seconds give "1:30:05" for [h]:mm:ss, "90:05" for
// [m]:ss and "5405" for [s].
QString DateTimeFormatter::formatDuration(Duration value, const CellFormat &format)
{
    // Lower-casing makes the marker tests ignore case, so [H] works like [h].
    const QString code = format.formatCode.toLower();
    const qint64 micros = value.count();
    // All parts are computed from the magnitude, since division of a negative count would put a
    // sign on each of them. Fractions of a second are dropped.
    const quint64 magnitude = micros < 0 ? quint64(0) - quint64(micros) : quint64(micros);
    const quint64 totalSeconds = magnitude / 1000000ULL;
    const quint64 totalMinutes = totalSeconds / 60;
    const quint64 totalHours = totalMinutes / 60;
    const QString minutes = two(int(totalMinutes % 60));
    const QString seconds = two(int(totalSeconds % 60));
    const bool hasSeconds = code.contains(QStringLiteral("ss"));
    QString out;
    if (code.contains(QStringLiteral("[h]"))) {
        out = QString::number(totalHours) + u':' + minutes;
        if (hasSeconds)
            out += u':' + seconds;
    } else if (code.contains(QStringLiteral("[m]"))) {
        out = QString::number(totalMinutes);
        if (hasSeconds)
            out += u':' + seconds;
    } else if (code.contains(QStringLiteral("[s]"))) {
        out = QString::number(totalSeconds);
    } else if (hasSeconds) {
        out = QString::number(totalHours) + u':' + minutes + u':' + seconds;
    } else if (code.contains(QStringLiteral("mm"))) {
        out = QString::number(totalHours) + u':' + minutes;
    } else {
        out = QString::number(totalHours);
    }
    // Added last, so a single sign covers the whole text whichever layout was chosen.
    if (micros < 0)
        out.prepend(u'-');
    return out;
}

} // namespace worksheet
