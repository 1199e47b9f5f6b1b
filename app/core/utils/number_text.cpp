#include "core/utils/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace numtext {
namespace {

QString fromAscii(const char *first, const char *last)
{
    return QString::fromLatin1(first, static_cast<qsizetype>(last - first));
}

constexpr std::array<double, 16> kPow10 = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// True when the exact binary value lies exactly half way between two
// numbers of the given decimals. With x = m * 2^e and m odd, x * 10^d * 2 is
// an odd integer exactly when e == -(d + 1).
bool isDecimalTie(double magnitude, int decimals)
{
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biased = int((bits >> 52) & 0x7ff);
    std::uint64_t mantissa = bits & ((std::uint64_t(1) << 52) - 1);
    int exponent;
    if (biased == 0) {
        exponent = -1074;
    } else {
        mantissa |= std::uint64_t(1) << 52;
        exponent = biased - 1075;
    }
    if (mantissa == 0)
        return false;
    exponent += std::countr_zero(mantissa);
    return exponent == -(decimals + 1);
}

// The value rounded through its exact digits.
double roundExact(double value, int decimals)
{
    char buf[400];
    const int n = fixedMagnitude(std::fabs(value), decimals, buf, int(sizeof buf));
    double out = 0;
    std::from_chars(buf, buf + n, out);
    return std::signbit(value) ? -out : out;
}

// Scaled value |v|·10^d as an exact integer when that is cheap to know; the
// product is off by at most half an ulp, so anything not close to a half is
// settled by the fast path.
std::optional<double> fastScaledRound(double value, int decimals)
{
    const double scaled = std::fabs(value) * kPow10[static_cast<size_t>(decimals)];
    if (!(scaled < 4e15))
        return std::nullopt;
    const double fl = std::floor(scaled);
    const double frac = scaled - fl;
    // The product is within scaled·2^-53 of the exact one; closer than that
    // to a half and the exact digits must decide.
    if (std::fabs(frac - 0.5) <= scaled * 4.5e-16 + 1e-300)
        return std::nullopt;
    return frac > 0.5 ? fl + 1.0 : fl;
}

} // namespace

QString shortest(double value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return fromAscii(buf, res.ptr);
}

QString shortestDecimal(double value, bool keepPointZero)
{
    if (!std::isfinite(value))
        return shortest(value);
    char buf[400];
    const double a = std::fabs(value);
    std::to_chars_result res;
    if (a == 0.0 || (a >= 1e-7 && a < 1e21))
        res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    else
        res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    QString text = fromAscii(buf, res.ptr);
    if (keepPointZero && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

double roundHalfAwayFromZero(double value, int decimals)
{
    if (!std::isfinite(value) || decimals < 0)
        return value;
    if (decimals > 15)
        decimals = 15;
    // Whole numbers (every double of 2^53 and above is one) stay as they are.
    if (std::trunc(value) == value)
        return value;
    if (const auto fast = fastScaledRound(value, decimals)) {
        const double out = *fast / kPow10[static_cast<size_t>(decimals)];
        if (decimals == 0)
            return std::signbit(value) ? -*fast : *fast;
        // The quotient of an exact integer by a power of ten is the nearest
        // double to the decimal, the same as reading its text.
        return std::signbit(value) ? -out : out;
    }
    return roundExact(value, decimals);
}

int fixedMagnitude(double magnitude, int decimals, char *buffer, int capacity)
{
    decimals = std::clamp(decimals, 0, 30);
    if (!std::isfinite(magnitude)) {
        const char *text = std::isnan(magnitude) ? "NaN" : "Infinity";
        const int length = int(std::strlen(text));
        std::memcpy(buffer, text, size_t(length));
        return length;
    }
    // to_chars rounds the exact value correctly, ties to even; only an exact
    // tie needs deciding here. Its exact expansion has one more decimal, a
    // "5": drop it and count the last kept digit up.
    if (!isDecimalTie(magnitude, decimals))
        return int(std::to_chars(buffer, buffer + capacity, magnitude, std::chars_format::fixed, decimals).ptr - buffer);
    char exact[400];
    const int n = int(std::to_chars(exact, exact + sizeof exact, magnitude, std::chars_format::fixed, decimals + 1).ptr - exact);
    int length = n - 1; // without the final "5"
    if (decimals == 0)
        --length; // and without the point
    int i = length - 1;
    for (; i >= 0; --i) {
        if (exact[i] == '.')
            continue;
        if (exact[i] == '9') {
            exact[i] = '0';
            continue;
        }
        ++exact[i];
        break;
    }
    int at = 0;
    if (i < 0)
        buffer[at++] = '1';
    std::memcpy(buffer + at, exact, size_t(length));
    return at + length;
}

QString fixedDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan") : (value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
    decimals = std::clamp(decimals, 0, 15);
    char buf[400];
    int length = 0;
    buf[length++] = '-';
    length += fixedMagnitude(std::fabs(value), decimals, buf + 1, int(sizeof buf) - 1);
    // A negative value that rounds to zero is written without its sign.
    bool allZero = true;
    for (int i = 1; i < length; ++i) {
        if (buf[i] != '0' && buf[i] != '.') {
            allZero = false;
            break;
        }
    }
    const bool sign = std::signbit(value) && !allZero;
    return sign ? fromAscii(buf, buf + length) : fromAscii(buf + 1, buf + length);
}

std::optional<double> parseDecimal(QStringView text)
{
    const qsizetype n = text.size();
    if (n == 0 || n > 400)
        return std::nullopt;
    char buf[402];
    qsizetype i = 0;
    int len = 0;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) {
        if (text[0] == QLatin1Char('-'))
            buf[len++] = '-';
        i = 1;
    }
    int mantissaDigits = 0;
    bool seenDot = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            ++mantissaDigits;
            buf[len++] = static_cast<char>(c);
        } else if (c == u'.' && !seenDot) {
            seenDot = true;
            buf[len++] = '.';
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        buf[len++] = 'e';
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            buf[len++] = static_cast<char>(text[i].unicode());
            ++i;
        }
        int expDigits = 0;
        for (; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                break;
            ++expDigits;
            buf[len++] = static_cast<char>(c);
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    double out = 0;
    const char *first = buf;
    // from_chars takes no "+"; the sign was dropped above and "-" is accepted.
    const auto res = std::from_chars(first, buf + len, out, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != buf + len)
        return std::nullopt;
    return out;
}

// --- The grid's rules ---

namespace {

// Splits the shortest scientific text "d.ddde[+-]xx" into digits and the
// decimal exponent of the first digit.
void shortestDigits(double magnitude, char *digits, int *digitCount, int *exponent)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, magnitude, std::chars_format::scientific);
    *result.ptr = '\0';
    int count = 0;
    const char *p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    *digitCount = count;
    *exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
}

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
            out.append(digits, size_t(exponent + 1));
            out += '.';
            out.append(digits + exponent + 1, size_t(count - exponent - 1));
        }
    } else {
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

bool isWhole(double value)
{
    return std::isfinite(value) && value == std::trunc(value);
}

// Every digit of a whole double: a fixed text without decimals is the
// exact value, where the shortest digits padded with zeros would name
// another value (2^63 is 9223372036854775808, not 9223372036854776000).
QString wholeDigits(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    char buffer[320]; // the largest double has 309 digits
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    return fromAscii(buffer, result.ptr);
}

} // namespace

QString gridShortest(double value)
{
    if (isWhole(value) && std::fabs(value) < 9223372036854775808.0)
        return wholeDigits(value);
    return layoutShortest(value, false);
}

QString gridDisplayNumber(double value)
{
    return isWhole(value) ? wholeDigits(value) : layoutShortest(value, false);
}

QString gridDefaultDoubleText(double value)
{
    if (value == 0 && std::signbit(value))
        return QStringLiteral("-0.0");
    return layoutShortest(value, true);
}

QString gridFixed(double value, int decimals)
{
    char buffer[400];
    int length = 0;
    if (std::signbit(value) && !std::isnan(value))
        buffer[length++] = '-';
    length += fixedMagnitude(std::fabs(value), decimals, buffer + length, int(sizeof buffer) - length);
    return QString::fromLatin1(buffer, length);
}

bool gridParseDouble(QStringView text, double *out)
{
    const qsizetype n = text.size();
    if (n == 0 || n > 400)
        return false;
    char buffer[408];
    qsizetype i = 0;
    bool negative = false;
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
    for (; i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9'; ++i, ++intDigits)
        buffer[length++] = char(text[i].unicode());
    if (i < n && text[i] == u'.') {
        buffer[length++] = '.';
        ++i;
        for (; i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9'; ++i, ++fracDigits)
            buffer[length++] = char(text[i].unicode());
    }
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

} // namespace numtext
