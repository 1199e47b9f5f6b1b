#include "core/utils/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace numtext {
namespace {

QString fromAscii(const char *first, const char *last)
{
    return QString::fromLatin1(first, static_cast<qsizetype>(last - first));
}

constexpr std::array<double, 16> kPow10 = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The exact decimal expansion of |value| decides the rounding: digits after the
// kept position decide up (>= 5…) or down; a tie is exactly "5" followed by
// zeros, which goes away from zero.
double roundExact(double value, int decimals)
{
    // Every finite double has at most 1074 fractional binary digits, hence at
    // most 1074 fractional decimal digits: this precision is exact.
    std::vector<char> buf(1500);
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                                   std::chars_format::fixed, 1074);
    std::string text(buf.data(), res.ptr);
    const auto dot = text.find('.');
    std::string intPart = text.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    if (static_cast<int>(frac.size()) < decimals + 1)
        frac.append(static_cast<size_t>(decimals + 1) - frac.size(), '0');
    std::string kept = intPart + frac.substr(0, static_cast<size_t>(decimals));
    const bool up = frac[static_cast<size_t>(decimals)] >= '5';
    if (up) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0) {
            if (kept[static_cast<size_t>(i)] == '9') {
                kept[static_cast<size_t>(i)] = '0';
                --i;
            } else {
                ++kept[static_cast<size_t>(i)];
                break;
            }
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
    }
    if (decimals > 0)
        kept.insert(kept.size() - static_cast<size_t>(decimals), ".");
    double out = std::strtod(kept.c_str(), nullptr);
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

QString fixedDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan") : (value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
    if (decimals < 0)
        decimals = 0;
    if (decimals > 15)
        decimals = 15;
    const double rounded = roundHalfAwayFromZero(value, decimals);
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
    QString text = fromAscii(buf, res.ptr);
    if (text.startsWith(QLatin1Char('-'))) {
        bool allZero = true;
        for (qsizetype i = 1; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c != QLatin1Char('0') && c != QLatin1Char('.')) {
                allZero = false;
                break;
            }
        }
        if (allZero)
            text.remove(0, 1);
    }
    return text;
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

} // namespace numtext
