/*
 * Decodes bytes of unknown encoding and encodes text as Windows-1251. decodeBytes() runs the
 * strict UTF-8 check over the whole input first, and a single malformed sequence sends all of it
 * through the single-byte table instead. Encoding uses the inverse of that table, so bytes decoded
 * as Windows-1251 come back unchanged.
 */
#include "core/utils/legacy_text.h"

#include <QStringDecoder>

#include <array>

namespace {

// Bytes 0x80..0xFF as the WHATWG Encoding Standard gives Windows-1251. The
// code page leaves 0x98 undefined; it maps to U+0098 so that every byte
// round-trips.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Reverse table over the whole 16-bit range; 0 means "no code" (the NUL
// character is ASCII and never looked up here).
const std::array<unsigned char, 0x10000> &reverseTable()
{
    // Built once, on the first call, and read-only afterwards. With an entry for each 16-bit
    // value, a code unit can index it without a range check.
    static const auto table = [] {
        std::array<unsigned char, 0x10000> t{};
        for (int i = 0; i < 128; ++i)
            t[kHighHalf[i]] = static_cast<unsigned char>(0x80 + i);
        return t;
    }();
    return table;
}

} // namespace

QChar cp1251ByteToChar(unsigned char b)
{
    // Bytes below 0x80 are ASCII and map to themselves; 0xA8 reads entry 0x28, which is U+0401
    // "Ё".
    return b < 0x80 ? QChar(b) : QChar(kHighHalf[b - 0x80]);
}

// The lead byte gives the number of continuation bytes, the first payload bits and the smallest
// code point allowed at that length. 0xD0 0x96 starts with 0x10, and shifting in 0x16 gives U+0416
// "Ж". Empty input counts as well-formed.
bool isWellFormedUtf8(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        char32_t minimum;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
            minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
            minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
            minimum = 0x10000;
        } else {
            return false; // continuation byte or 0xF8..0xFF in lead position
        }
        // The sequence needs extra + 1 bytes. A lone 0xD0 at the end leaves one byte where two are
        // needed, and stopping here keeps the loop below from reading past the input.
        if (size - i <= extra)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // These forms have valid bit patterns and show only in the assembled value: 0xC0 0x80
        // gives 0, below the minimum of 0x80, and 0xED 0xA0 0x80 gives the surrogate U+D800.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

QString decodeBytes(const QByteArray &bytes)
{
    // Windows-1251 Russian text seldom passes this test: "Да" is 0xC4 0xE0, where 0xC4 announces a
    // continuation byte and 0xE0 is not one.
    if (isWellFormedUtf8(bytes.constData(), bytes.size())) {
        QByteArrayView view(bytes);
        if (view.startsWith("\xEF\xBB\xBF"))
            view = view.sliced(3);
        // Keep any further U+FEFF: only the first one is a byte-order mark.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(view);
    }
    QString out;
    // One byte becomes exactly one UTF-16 unit, so the size is known beforehand and the loop can
    // write in place.
    out.resize(bytes.size());
    QChar *dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = cp1251ByteToChar(static_cast<unsigned char>(bytes[i]));
    return out;
}

QByteArray encodeCp1251Bytes(const QString &text)
{
    const auto &reverse = reverseTable();
    QByteArray out;
    out.resize(text.size());
    char *dst = out.data();
    const QChar *src = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = src[i].unicode();
        if (u < 0x80) {
            dst[i] = static_cast<char>(u);
        } else {
            const unsigned char b = reverse[u];
            // "Ж" (U+0416) finds 0xC6, while "é" (U+00E9) finds 0 and becomes "?". That
            // substitution can't be undone by decoding.
            dst[i] = b ? static_cast<char>(b) : '?';
        }
    }
    return out;
}
