/*
 * Converts between doubles and text without going through a locale's number format. The shortest
 * forms take their digits from to_chars and lay them out by hand, while the fixed forms let
 * to_chars round after exact ties have been nudged upward. Parsing goes the other way: it checks
 * the syntax itself, copies the characters to an ASCII buffer and lets the library compute the
 * value.
 */
#include "worksheet/core/models/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace worksheet {

namespace {

// True when the exact binary value lies exactly half way between two
// numbers of the given decimals. With x = m * 2^e and m odd, x * 10^d * 2 is
// an odd integer exactly when e == -(d + 1).
bool isDecimalTie(double magnitude, int decimals)
{
    // Takes the double apart into an integer mantissa and a power of two; 1075 is the exponent
    // bias 1023 plus the 52 fraction bits.
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biased = int((bits >> 52) & 0x7ff);
    std::uint64_t mantissa = bits & ((std::uint64_t(1) << 52) - 1);
    int exponent;
    // Subnormal numbers have no implicit leading bit and share one fixed exponent.
    if (biased == 0) {
        exponent = -1074;
    } else {
        mantissa |= std::uint64_t(1) << 52;
        exponent = biased - 1075;
    }
    if (mantissa == 0)
        return false;
    // Moving the trailing zero bits into the exponent makes the mantissa odd, as the rule above
    // requires. 2.5 is 5 * 2^-1, a tie at 0 decimals; 0.125 is 2^-3, a tie at 2 decimals.
    exponent += std::countr_zero(mantissa);
    return exponent == -(decimals + 1);
}

QString fromLatin1(const char *begin, const char *end) { return QString::fromLatin1(begin, end - begin); }

// Splits the shortest scientific text "d.ddde[+-]xx" into digits and the
// decimal exponent of the first digit.
void shortestDigits(double magnitude, char *digits, int *digitCount, int *exponent)
{
    char buffer[64];
    // The value must be finite and positive. The longest shortest-form text is far below 64
    // characters, which leaves room for the terminator that the loop and atoi rely on.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    *result.ptr = '\0';
    int count = 0;
    const char *p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    *digitCount = count;
    *exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
}

// Lays out the shortest digits in plain or exponent notation. Special values and zero leave early
// because the digit splitter cannot handle them; both zeros lose their sign here.
QString layoutShortest(double value, bool keepPointZero)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    if (value == 0)
        return keepPointZero ? QStringLiteral("0.0") : QStringLiteral("0");
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    char digits[32];
    int count = 0;
    int exponent = 0;
    shortestDigits(magnitude, digits, &count, &exponent);
    std::string out;
    out.reserve(48);
    if (negative)
        out += '-';
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        // 0.0012 has the digits "12" and exponent -3, so two zeros go between the point and the
        // digits.
        if (exponent < 0) {
            out += "0.";
            out.append(size_t(-exponent - 1), '0');
            out.append(digits, size_t(count));
        } else if (count <= exponent + 1) {
            out.append(digits, size_t(count));
            out.append(size_t(exponent + 1 - count), '0');
            if (keepPointZero)
                out += ".0";
        } else {
            // 12.5 has the digits "125" and exponent 1, so the point goes after the second digit.
            out.append(digits, size_t(exponent + 1));
            out += '.';
            out.append(digits + exponent + 1, size_t(count - exponent - 1));
        }
    } else {
        // The exponent always carries a sign and has no leading zeros, and keepPointZero has no
        // effect: 1e21 is "1e+21" in both styles.
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits + 1, size_t(count - 1));
        }
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        out += std::to_string(std::abs(exponent));
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace

QString NumberText::shortest(double value)
{
    // Whole numbers below 2^53 are written exactly; above it the shortest
    // digits padded with zeros read better than the binary value's digits.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
        // Negative zero also compares equal to 0 and becomes "0"; to_chars would write "-0".
        if (value == 0)
            return QStringLiteral("0");
        char buffer[40];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
        return fromLatin1(buffer, result.ptr);
    }
    return layoutShortest(value, false);
}

QString NumberText::defaultDoubleText(double value)
{
    // Negative zero equals 0, so only the sign bit tells it apart, and layoutShortest would drop
    // the sign.
    if (value == 0 && std::signbit(value))
        return QStringLiteral("-0.0");
    return layoutShortest(value, true);
}

// Writes no terminator and does not report a buffer that is too small. The largest double at 30
// decimals takes 309 digits, a point and 30 digits, so 340 characters are enough for any
// magnitude.
int NumberText::fixedMagnitude(double magnitude, int decimals, char *buffer, int capacity)
{
    decimals = std::clamp(decimals, 0, 30);
    if (!std::isfinite(magnitude)) {
        const char *text = std::isnan(magnitude) ? "NaN" : "Infinity";
        const int length = int(std::strlen(text));
        std::memcpy(buffer, text, size_t(length));
        return length;
    }
    // to_chars rounds an exact tie to the even digit, which would turn 2.5 into "2"; the next
    // double up gives "3". 1.005 is no tie, since its binary value lies slightly below, and stays
    // "1.00".
    if (isDecimalTie(magnitude, decimals))
        magnitude = std::nextafter(magnitude, std::numeric_limits<double>::infinity());
    auto result = std::to_chars(buffer, buffer + capacity, magnitude, std::chars_format::fixed, decimals);
    return int(result.ptr - buffer);
}

QString NumberText::fixed(double value, int decimals)
{
    char buffer[400];
    int length = 0;
    // The sign bit is tested rather than value < 0, so negative zero keeps its minus, while NaN
    // never gets one.
    if (std::signbit(value) && !std::isnan(value))
        buffer[length++] = '-';
    length += fixedMagnitude(std::fabs(value), decimals, buffer + length, int(sizeof buffer) - length);
    return QString::fromLatin1(buffer, length);
}

// Returns false on any leftover character, blanks included, and then leaves *out untouched.
bool NumberText::parseDouble(QStringView text, double *out)
{
    const qsizetype n = text.size();
    // At most one character is stored per input character, so this limit keeps the buffer from
    // overflowing.
    if (n == 0 || n > 400)
        return false;
    char buffer[408];
    qsizetype i = 0;
    bool negative = false;
    // The sign is kept aside and applied at the end, because from_chars does not accept a leading
    // plus.
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        ++i;
    }
    const QStringView rest = text.mid(i);
    if (rest == u"NaN") {
        *out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (rest == u"Infinity") {
        *out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    int length = 0;
    int intDigits = 0;
    int fracDigits = 0;
    // isDigit() also accepts digits of other scripts, so the second test narrows it to ASCII.
    for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i, ++intDigits)
        buffer[length++] = char(text[i].unicode());
    if (i < n && text[i] == u'.') {
        buffer[length++] = '.';
        ++i;
        for (; i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9'; ++i, ++fracDigits)
            buffer[length++] = char(text[i].unicode());
    }
    // "5." and ".5" pass, a lone "." does not.
    if (intDigits + fracDigits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        buffer[length++] = 'e';
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            buffer[length++] = char(text[i++].unicode());
        int expDigits = 0;
        for (; i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9'; ++i, ++expDigits)
            buffer[length++] = char(text[i].unicode());
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    double value = 0;
    const auto result = std::from_chars(buffer, buffer + length, value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars refuses overflow and underflow; the number still reads,
        // as infinity or zero.
        value = std::strtod(std::string(buffer, size_t(length)).c_str(), nullptr);
    } else if (result.ec != std::errc() || result.ptr != buffer + length) {
        return false;
    }
    *out = negative ? -value : value;
    return true;
}

} // namespace worksheet
