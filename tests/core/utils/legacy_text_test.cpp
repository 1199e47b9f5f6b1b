/*
 * Checks text decoding that takes bytes as UTF-8 when all of them are valid and as Windows-1251
 * otherwise, and the encoder back to Windows-1251. Both directions run as parameterised tables,
 * and a separate test sends the upper half of the code page through decoder and encoder in turn.
 */
#include "core/utils/legacy_text.h"

#include <gtest/gtest.h>

namespace {

// `name` appears in failure messages and also becomes part of the test name.
struct DecodeCase {
    const char *name;
    QByteArray bytes;
    QString expected;
};

class DecodeBytesTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeBytesTest, Decodes)
{
    EXPECT_EQ(decodeBytes(GetParam().bytes), GetParam().expected) << GetParam().name;
}

// UTF-8 is checked strictly: C0 AF, an overlong form of the slash, is refused and read as two
// Windows-1251 letters. Encoded surrogates, values beyond U+10FFFF and cut-off sequences fall back
// in the same way.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeBytesTest,
    ::testing::Values(
        DecodeCase{"empty", QByteArray(), QString()},
        DecodeCase{"ascii", QByteArray("A1;b\r\n"), QStringLiteral("A1;b\r\n")},
        DecodeCase{"utf8", QByteArray("\xD0\xA4\xD0\xBE\xD1\x80\xD0\xBC\xD0\xB0"), QStringLiteral("Форма")},
        DecodeCase{"utf8 with bom", QByteArray("\xEF\xBB\xBF\xD0\xA4"), QStringLiteral("Ф")},
        // Only the first mark is dropped; a second one is text.
        DecodeCase{"two boms", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a"), QString(QChar(0xFEFF)) + u'a'},
        DecodeCase{"four-byte utf8", QByteArray("\xF0\x9F\x98\x80"), QString::fromUcs4(U"\U0001F600")},
        DecodeCase{"cp1251 numero", QByteArray("\xB9 1"), QStringLiteral("№ 1")},
        DecodeCase{"cp1251 yo", QByteArray("\xA8\xB8"), QStringLiteral("Ёё")},
        DecodeCase{"cp1251 0x98", QByteArray("\x98"), QString(QChar(0x0098))},
        DecodeCase{"cp1251 word", QByteArray("\xD4\xEE\xF0\xEC\xE0"), QStringLiteral("Форма")},
        // One invalid byte anywhere turns the whole input into Windows-1251,
        // valid UTF-8 sequences included.
        DecodeCase{"utf8 then 0xC0", QByteArray("\xD0\xA4\xC0"), QStringLiteral("Р") + QChar(0x00A4) + QStringLiteral("А")},
        DecodeCase{"bom not special in cp1251", QByteArray("\xEF\xBB\xBF\xC0"), QStringLiteral("п»їА")},
        DecodeCase{"overlong slash", QByteArray("\xC0\xAF"), QStringLiteral("А") + QChar(0x0407)},
        DecodeCase{"encoded surrogate", QByteArray("\xED\xA0\x80"), QStringLiteral("н") + QChar(0x00A0) + QChar(0x0402)},
        DecodeCase{"truncated sequence", QByteArray("a\xD0"), QStringLiteral("aР")},
        DecodeCase{"stray continuation", QByteArray("\x80"), QString(QChar(0x0402))},
        DecodeCase{"beyond U+10FFFF", QByteArray("\xF4\x90\x80\x80"), QStringLiteral("фђЂЂ")}),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores, so `cp1251 0x98` becomes
        // `cp1251_0x98`. Names must stay unique after this replacement. The cast is needed because
        // `isalnum` is undefined for negative values, which `char` may hold.
        std::string n = info.param.name;
        for (char &c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(DecodeBytes, EveryCp1251ByteRoundTrips)
{
    QByteArray all;
    for (int b = 0x80; b < 0x100; ++b)
        all.append(static_cast<char>(b));
    const QString text = decodeBytes(all); // 0x80 alone is not UTF-8
    // One character per byte: 0x80 to 0xFF makes 128. Byte 0x98 survives the trip because it is
    // mapped to U+0098 and back.
    ASSERT_EQ(text.size(), 128);
    EXPECT_EQ(encodeCp1251Bytes(text), all);
}

// The reverse direction: text goes in and Windows-1251 bytes are expected.
struct EncodeCase {
    const char *name;
    QString text;
    QByteArray expected;
};

class EncodeCp1251Test : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeCp1251Test, Encodes)
{
    EXPECT_EQ(encodeCp1251Bytes(GetParam().text), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeCp1251Test,
    ::testing::Values(
        EncodeCase{"ascii", QStringLiteral("Abc 1\r\n"), QByteArray("Abc 1\r\n")},
        EncodeCase{"numero", QStringLiteral("№"), QByteArray("\xB9")},
        EncodeCase{"capital yo", QStringLiteral("Ё"), QByteArray("\xA8")},
        EncodeCase{"russian", QStringLiteral("Форма"), QByteArray("\xD4\xEE\xF0\xEC\xE0")},
        EncodeCase{"U+0098", QString(QChar(0x0098)), QByteArray("\x98")},
        EncodeCase{"accented latin", QStringLiteral("é"), QByteArray("?")},
        EncodeCase{"outside bmp", QString::fromUcs4(U"\U0001F600"), QByteArray("??")},
        EncodeCase{"nul kept", QString(QChar(0)), QByteArray(1, '\0')},
        EncodeCase{"euro and dash", QStringLiteral("€—"), QByteArray("\x88\x97")}),
    [](const auto &info) {
        // Same naming rule as for the decoding cases.
        std::string n = info.param.name;
        for (char &c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

} // namespace
