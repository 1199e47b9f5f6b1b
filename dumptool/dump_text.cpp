#include "dumptool/dump_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace dumptool {

QByteArray jsonEscape(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(text.size() + 8);
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case 8: out += "\\b"; continue;
        case 9: out += "\\t"; continue;
        case 10: out += "\\n"; continue;
        case 12: out += "\\f"; continue;
        case 13: out += "\\r"; continue;
        case 34: out += "\\\""; continue;
        case 92: out += "\\\\"; continue;
        default: break;
        }
        if (c < 32 || c > 126) {
            const char buf[6] = {'\\', 'u', hex[(c >> 12) & 15], hex[(c >> 8) & 15], hex[(c >> 4) & 15], hex[c & 15]};
            out.append(buf, 6);
        } else {
            out += char(c);
        }
    }
    return out;
}

QString safeTableFileName(const QString &table)
{
    QString out = table;
    for (QChar &c : out)
        if (QStringView(u"\"*/:<>?\\|").contains(c))
            c = QLatin1Char('_');
    return out;
}

namespace {

// Rounds a string of decimal digits (with the decimal point after `intDigits`
// digits) to `decimals` places, half away from zero on the digit string.
QByteArray roundDigits(QByteArray digits, int &intDigits, int decimals)
{
    const int keep = intDigits + decimals;
    if (keep < 0)
        return QByteArray();
    if (digits.size() <= keep)
        return digits;
    const bool up = digits[keep] >= '5';
    digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                digits[i] = char(digits[i] + 1);
                break;
            }
        }
        if (i < 0) {
            digits.prepend('1');
            ++intDigits;
        }
    }
    return digits;
}

} // namespace

QByteArray formatJsonFloat(double value)
{
    // JSON has no NaN or infinity: a reader would refuse the whole file.
    if (!std::isfinite(value))
        return "null";
    const bool negative = std::signbit(value);
    const double mag = std::fabs(value);
    char buf[64];
    if (mag >= 1e18) {
        std::snprintf(buf, sizeof buf, "%.14E", mag);
        // mantissa d.dddddddddddddd, exponent E+XX
        QByteArray s(buf);
        const int e = s.indexOf('E');
        QByteArray mant = s.left(e);
        const int exp = s.mid(e + 1).toInt();
        while (mant.endsWith('0'))
            mant.chop(1);
        if (mant.endsWith('.'))
            mant.chop(1);
        return (negative ? "-" : "") + mant + "E" + QByteArray::number(exp);
    }
    if (mag == 0.0)
        return "0";
    // Eighteen significant digits of the exact binary value.
    std::snprintf(buf, sizeof buf, "%.17e", mag);
    QByteArray s(buf);
    const int e = s.indexOf('e');
    const int exp = s.mid(e + 1).toInt();
    QByteArray digits = s.left(e);
    digits.remove(1, 1); // the decimal point
    int intDigits = exp + 1;
    if (intDigits <= 0) {
        digits.prepend(QByteArray(-intDigits, '0'));
        intDigits = 0;
    }
    digits = roundDigits(digits, intDigits, 14);
    QByteArray intPart = intDigits > 0 ? digits.left(intDigits) : QByteArray();
    if (intPart.size() < intDigits)
        intPart += QByteArray(intDigits - intPart.size(), '0');
    QByteArray frac = digits.mid(intDigits);
    while (frac.endsWith('0'))
        frac.chop(1);
    while (intPart.size() > 1 && intPart.startsWith('0'))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = "0";
    if (intPart == "0" && frac.isEmpty())
        return "0";
    QByteArray out = negative ? "-" : "";
    out += intPart;
    if (!frac.isEmpty())
        out += "." + frac;
    return out;
}

QByteArray formatJsonDateTime(const LegacyDateTime &v)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3d0000", v.year, v.month, v.day, v.hour, v.minute,
                  v.second, v.millisecond);
    return buf;
}

QByteArray formatJsonDate(const LegacyDateTime &v)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2dT00:00:00.0000000", v.year, v.month, v.day);
    return buf;
}

QByteArray formatJsonTime(const LegacyDateTime &v)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "0001-01-01T%.2d:%.2d:%.2d.%.3d0000", v.hour, v.minute, v.second, v.millisecond);
    return buf;
}

qint64 parseIntOr(const QString &text, qint64 fallback)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    return ok ? v : fallback;
}

namespace {
QString asciiLower(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + 32);
    return out;
}
} // namespace

DataFileIndex parseDataFileIndex(const QString &fileName)
{
    DataFileIndex r;
    if (fileName.size() < 9)
        return r;
    const QString lower = asciiLower(fileName);
    if (!lower.startsWith(QLatin1String("data")))
        return r;
    const int ext = lower.indexOf(QLatin1String(".mdb"));
    if (ext < 0)
        return r;
    const QString n = fileName.mid(4, ext - 4);
    if (n.isEmpty())
        return r;
    if (parseIntOr(n, -1) < 0)
        return r;
    r.accepted = true;
    r.nText = n;
    return r;
}

bool isDatabaseFormatError(const QString &message)
{
    const QString lower = asciiLower(message);
    return lower.contains(QLatin1String("unrecognized database format"))
           || lower.contains(QLatin1String("invalid database format"))
           || lower.contains(QStringLiteral("не является базой данных"));
}

} // namespace dumptool

QString decodeJet4Text(QByteArrayView view)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(view.data());
    const size_t length = size_t(view.size());
    QString out;
    out.reserve(qsizetype(length));
    const bool runs = length >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe;
    bool oneByte = runs;
    size_t i = runs ? 2 : 0;
    while (i < length) {
        if (runs && bytes[i] == 0) {
            oneByte = !oneByte;
            ++i;
        } else if (oneByte) {
            out.append(QChar(char16_t(bytes[i])));
            ++i;
        } else if (length - i >= 2) {
            out.append(QChar(char16_t(bytes[i] | (bytes[i + 1] << 8))));
            i += 2;
        } else {
            break;
        }
    }
    return out;
}
