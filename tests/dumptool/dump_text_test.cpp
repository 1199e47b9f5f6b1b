/*
 * Runs the dump tool's text functions over tables of inputs and compares the results with exact
 * expected output. Text bytes are decoded to a QString and then escaped to JSON, and the Jet 4
 * cases check both steps together. The rest covers number and date formatting, file names and the
 * recognition of database errors.
 */
#include "dumptool/dump_text.h"

#include <gtest/gtest.h>
#include <limits>

using namespace dumptool;

TEST(DumpText, JsonEscape)
{
    struct Case { QString in; QByteArray out; };
    const Case cases[] = {
        {QStringLiteral("abc/ ~"), "abc/ ~"},
        {QStringLiteral("\"\\"), "\\\"\\\\"},
        {QString::fromUtf16(u"\b\t\n\f\r\x01\x7f"), "\\b\\t\\n\\f\\r\\u0001\\u007f"},
        {QStringLiteral("Форма"), "\\u0424\\u043e\\u0440\\u043c\\u0430"},
        {QStringLiteral("Umsätze"), "Ums\\u00e4tze"},
        {QString::fromUtf16(u"\U0001F600"), "\\ud83d\\ude00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jsonEscape(c.in), c.out) << c.in.toStdString();
}

TEST(DumpText, Jet4TextKeepsSurrogatePairs)
{
    struct Case { QByteArray in; QString out; };
    // The explicit lengths keep zero bytes inside the input, and the split literals stop "ab" from
    // being read as more hex digits. Without the ff fe mark the bytes are little-endian UTF-16: 24
    // 04 is U+0424, and the odd last byte 3e is dropped.
    const Case cases[] = {
        {QByteArray("A\0\x3d\xd8\x00\xde", 6), QString::fromUtf16(u"A\U0001F600")},
        {QByteArray("\xff\xfe" "ab", 4), QStringLiteral("ab")},
        // A zero byte switches a run to two bytes per unit and back.
        {QByteArray("\xff\xfe" "a\0\x3d\xd8\x42\xde\0b", 10), QString::fromUtf16(u"a\U0001F642b")},
        {QByteArray("\x24\x04\x3e", 3), QStringLiteral("Ф")},
        {QByteArray(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toHex().toStdString());
        EXPECT_EQ(decodeJet4Text(c.in), c.out);
        EXPECT_EQ(jsonEscape(decodeJet4Text(c.in)).contains("?"), false);
    }
    EXPECT_EQ(jsonEscape(decodeJet4Text(QByteArray("\x3d\xd8\x00\xde", 4))), "\\ud83d\\ude00");
}

TEST(DumpText, FormatJsonFloat)
{
    struct Case { double in; const char *out; };
    // Numbers are rounded to 14 decimals: 0.000000000000006 becomes 0.00000000000001, while 1e-20
    // becomes 0 and loses its sign. From 1e18 on the exponent form is used.
    const Case cases[] = {
        {12.5, "12.5"}, {100, "100"}, {0, "0"}, {-0.0, "0"}, {-2.25, "-2.25"}, {0.1, "0.1"},
        {1234.5678, "1234.56780000000003"}, {1e-20, "0"}, {-1e-20, "0"}, {0.000000000000006, "0.00000000000001"}, {0.000000000000005, "0"},
        {123456789012345678.0, "123456789012345680"}, {1e18, "1E18"}, {1e20, "1E20"}, {-1.5e20, "-1.5E20"},
        {2.0 / 3.0, "0.66666666666667"},
        {std::numeric_limits<double>::quiet_NaN(), "null"}, {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatJsonFloat(c.in), QByteArray(c.out)) << c.in;
}

TEST(DumpText, DateAndTimeFormats)
{
    // The last field is milliseconds: 42 becomes the seven-digit fraction 0420000.
    const LegacyDateTime v{2024, 3, 5, 14, 7, 9, 42};
    EXPECT_EQ(formatJsonDateTime(v), QByteArray("2024-03-05T14:07:09.0420000"));
    EXPECT_EQ(formatJsonDate(v), QByteArray("2024-03-05T00:00:00.0000000"));
    EXPECT_EQ(formatJsonTime(v), QByteArray("0001-01-01T14:07:09.0420000"));
    EXPECT_EQ(formatJsonDate({632, 1, 1, 0, 0, 0, 0}), QByteArray("0632-01-01T00:00:00.0000000"));
}

TEST(DumpText, SafeTableFileName)
{
    EXPECT_EQ(safeTableFileName(QStringLiteral("A\"*/:<>?\\|B Таблица")), QStringLiteral("A_________B Таблица"));
    // Different table names can give one file name, so a caller that writes several tables has to
    // check for clashes.
    EXPECT_EQ(safeTableFileName(QStringLiteral("A:B")), safeTableFileName(QStringLiteral("A?B")));
}

TEST(DumpText, ParseDataFileIndex)
{
    struct Case { const char *name; bool accepted; const char *n; };
    // The index stays text exactly as written, so data0 and data00 remain different, and the space
    // in "Data 7" is kept.
    const Case cases[] = {
        {"data0.mdb", true, "0"},   {"data12.mdb", true, "12"}, {"data01.mdb", true, "01"},
        {"data00.mdb", true, "00"}, {"DATA3.MDB", true, "3"},   {"Data 7.mdb", true, " 7"},
        {"data.mdb", false, ""},    {"datax.mdb", false, ""},   {"data-1.mdb", false, ""},
        {"dat1.mdb", false, ""},    {"data1.mdx", false, ""},
    };
    for (const auto &c : cases) {
        const auto r = parseDataFileIndex(QString::fromLatin1(c.name));
        EXPECT_EQ(r.accepted, c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(r.nText, QString::fromLatin1(c.n)) << c.name;
        }
    }
}

TEST(DumpText, DatabaseFormatErrors)
{
    EXPECT_TRUE(isDatabaseFormatError(QStringLiteral("x UNRECOGNIZED Database Format y")));
    EXPECT_TRUE(isDatabaseFormatError(QStringLiteral("Invalid database format")));
    EXPECT_TRUE(isDatabaseFormatError(QStringLiteral("Файл не является базой данных")));
    // Only ASCII letters are folded.
    EXPECT_FALSE(isDatabaseFormatError(QStringLiteral("Файл НЕ ЯВЛЯЕТСЯ базой данных")));
    EXPECT_FALSE(isDatabaseFormatError(QStringLiteral("Could not find file")));
}
