/*
 * Covers the codec for form data files: quoted six-field lines, number formatting, and the helpers
 * that judge file names and match lines to chosen forms. Reading drops a malformed line and goes
 * on with the rest, while writing ends each line with CR LF. The round trip also passes through
 * Windows-1251 bytes.
 */
#include "shared/data/form_data_file_codec.h"

#include "core/utils/legacy_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FormDataFileCodecTest, ReadsWellFormedLinesAndSkipsTheRest)
{
    // Four lines survive. A lone CR is no line break, so the records with values 3 and 4 form one
    // malformed line and both are lost.
    const QString text = QStringLiteral(
        "\"12\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"5\"\r\n"
        "\"1 234,5\",\"2025\",\" 12 \",\"(2000)\",\" 3 \",\"4\"\n"
        "\"1\" ,\"2025\",\"Ф11\",\"(1000)\",\"4\",\"5\"\n"            // blank before a comma
        "\"1\",\"2025\",\"Ф\"11\",\"(1000)\",\"4\",\"5\"\n"           // quote inside a field
        "\"x\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"5\"\n"             // value no number
        "\"1\",\"2025\",\"Ф11\",\"(1000)\",\"4\"\n"                  // five fields
        "\n"
        "\"2\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"6\",\r\n"          // trailing comma tolerated
        "\"3\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"7\"\r\"4\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"8\"\n"
        "\"9\",\"2025\",\"Ф11\",\"(1000)\",\"5\",\"5\"");            // no line end
    const QList<FormDataFileCellLine> lines = parseFormDataFileText(text);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], (FormDataFileCellLine{12, 2025, QStringLiteral("Ф11"), QStringLiteral("(1000)"), 4, 5}));
    // Blanks inside a number are removed and the comma is read as the decimal point, so "1 234,5"
    // gives 1234.5. The form name keeps its blanks, which the matching step has to allow for.
    EXPECT_EQ(lines[1], (FormDataFileCellLine{1234.5, 2025, QStringLiteral(" 12 "), QStringLiteral("(2000)"), 3, 4}));
    EXPECT_EQ(lines[2].row, 6);
    // The last record counts even without a line end.
    EXPECT_EQ(lines[3].data, 9);
}

TEST(FormDataFileCodecTest, WritesValuesByTheFileRules)
{
    // A tiny value and negative zero are both written as a plain "0". Small exponents have no
    // padding, as in "1e-7", and 1e20 is written out in full.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {0.0000000000001, "0"}, {-0.0, "0"}, {12.0, "12"}, {-3.25, "-3.25"}, {1e-7, "1e-7"}, {2.5e-8, "2.5e-8"},
        {0.1, "0.1"},           {1e20, "100000000000000000000"}, {-7, "-7"}, {123.456, "123.456"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatFormDataFileValue(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(FormDataFileCodecTest, WriteThenReadKeepsEveryValueAndCyrillicNames)
{
    QList<FormDataFileCellLine> lines;
    // 1e-12 must survive, although a still smaller value is written as 0 in the test above. 0.1 +
    // 0.2 needs 17 significant digits to read back unchanged.
    const double values[] = {1e-12, -1e-12, 0.1 + 0.2, 1.0 / 3.0, 123456789.125, -2.5e-9, 7};
    qint64 row = 1;
    for (double v : values)
        lines.append({v, 2025, QStringLiteral("Ф11"), QStringLiteral("Таблица Ё"), 3, row++});
    const QString text = formatFormDataFileText(lines);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("\"1e-12\",\"2025\",\"Ф11\",\"Таблица Ё\",\"3\",\"1\"\r\n")));
    const QList<FormDataFileCellLine> back = parseFormDataFileText(decodeBytes(encodeCp1251Bytes(text)));
    ASSERT_EQ(back.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(back[i], lines[i]) << i;
    // A character Windows-1251 lacks comes back as "?".
    const QList<FormDataFileCellLine> odd = parseFormDataFileText(decodeBytes(encodeCp1251Bytes(
        formatFormDataFileText({{1, 2025, QStringLiteral("Ф11"), QStringLiteral("T\u4E00"), 3, 4}}))));
    ASSERT_EQ(odd.size(), 1);
    EXPECT_EQ(odd[0].table, QStringLiteral("T?"));
}

TEST(FormDataFileCodecTest, GoldenLineLayout)
{
    EXPECT_EQ(formatFormDataFileText({{10, 2025, QStringLiteral("Ф11"), QStringLiteral("(1000)"), 4, 5},
                                      {12.5, 2025, QStringLiteral("Ф11"), QStringLiteral("(2000)"), 3, 3}}),
              QStringLiteral("\"10\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"5\"\r\n"
                             "\"12.5\",\"2025\",\"Ф11\",\"(2000)\",\"3\",\"3\"\r\n"));
    // No lines give an empty text, without even a line end.
    EXPECT_EQ(formatFormDataFileText({}), QString());
}

TEST(FormDataFileCodecTest, FileKindsByName)
{
    // The extension is compared without regard to case. An unknown one gives no value, which is
    // different from false, so callers have to check for a value before using the flag.
    EXPECT_EQ(isFormDataOvtByName(QStringLiteral("/x/ЦРБ.OVT")), std::optional<bool>(true));
    EXPECT_EQ(isFormDataOvtByName(QStringLiteral("c:\\x\\a.ovd")), std::optional<bool>(false));
    EXPECT_EQ(isFormDataOvtByName(QStringLiteral("a.txt")), std::nullopt);
    EXPECT_EQ(isSummaryTransferRpsByName(QStringLiteral("a.Rps")), std::optional<bool>(true));
    EXPECT_EQ(isSummaryTransferRpsByName(QStringLiteral("a.rpd")), std::optional<bool>(false));
    EXPECT_EQ(isSummaryTransferRpsByName(QStringLiteral("a.ovt")), std::nullopt);
}

TEST(FormDataFileCodecTest, LinesMatchTheChosenForms)
{
    // The last argument tells how the form field is read: true looks it up as an id in the names,
    // false takes it as the name itself. The comparison ignores surrounding blanks and case, so id
    // 12 leads to "ф11" and matches "Ф11".
    const QMap<qint64, QString> names{{12, QStringLiteral("ф11")}};
    const QSet<QString> chosen{QStringLiteral("Ф11")};
    // An empty choice accepts any line, even one whose form field is no id.
    EXPECT_TRUE(formDataFileLineMatchesSelectedForms(QStringLiteral("x"), names, {}, true));
    EXPECT_TRUE(formDataFileLineMatchesSelectedForms(QStringLiteral(" 12 "), names, chosen, true));
    // An id without a name can't match, and neither can a text that is no number.
    EXPECT_FALSE(formDataFileLineMatchesSelectedForms(QStringLiteral("13"), names, chosen, true));
    EXPECT_FALSE(formDataFileLineMatchesSelectedForms(QStringLiteral("x"), names, chosen, true));
    EXPECT_TRUE(formDataFileLineMatchesSelectedForms(QStringLiteral(" ф11 "), names, chosen, false));
    EXPECT_FALSE(formDataFileLineMatchesSelectedForms(QStringLiteral("Ф12"), names, chosen, false));
}

TEST(FormDataFileCodecTest, OrganisationTitleFromFileName)
{
    // The directory and extension go first, then everything from the first " - " on.
    EXPECT_EQ(hospitalUnitFromFormDataFileName(QStringLiteral("/tmp/Г.Б. №1 - Годовой - 2025.ovd")),
              QStringLiteral("Г.Б. №1"));
    // Backslashes separate directories too, whatever platform the test runs on.
    EXPECT_EQ(hospitalUnitFromFormDataFileName(QStringLiteral("c:\\dir\\ЦРБ Северная.ovd")),
              QStringLiteral("ЦРБ Северная"));
    // Dots within the title must stay; cutting at the last dot would leave only "Г.Б".
    EXPECT_EQ(hospitalUnitFromFormDataFileName(QStringLiteral("Г.Б.Северная")), QStringLiteral("Г.Б.Северная"));
}
