/*
 * Pins down how members of a legacy row are looked up by name and how loosely typed JSON values
 * become integers, doubles, texts and 0/1 flags, and how a short title code splits into alignment,
 * orientation and indent. jsonPick gives a pointer to the value or null, and the readers accept
 * that pointer as it is, so a missing member ends in a default instead of a crash.
 */
#include "features/legacy_import/domain/legacy_staging_row_codec.h"
#include "shared/data/json.h"

#include <gtest/gtest.h>

using namespace legacyjson;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(LegacyAccessJson, PickIgnoresCaseAndStopsAtNull)
{
    const Json row = parse(R"({"ROW": 1, "Row": 2, "UNION_ER": null, "unionEr": 5})");
    ASSERT_NE(jsonPick(row, {"row"}), nullptr);
    EXPECT_EQ(*jsonPick(row, {"row"}), 1); // the first key in row order wins
    // UNION_ER matches the first alias, and its null ends the search there, so the 5 under unionEr
    // is not reached. Asked for by itself, that alias gives 5.
    EXPECT_EQ(jsonInt(jsonPick(row, {"union_er", "unionEr"})), std::nullopt);
    EXPECT_EQ(jsonInt(jsonPick(row, {"unionEr"})), 5);
    EXPECT_EQ(jsonPick(row, {"missing"}), nullptr);
    // A list has no members to look up: the pick gives null and does not throw.
    EXPECT_EQ(jsonPick(parse("[1]"), {"row"}), nullptr);
}

TEST(LegacyAccessJson, ReadersOnEveryKindOfValue)
{
    struct Case {
        const char *json;
        std::optional<qint64> asInt;
        double asDouble;
        const char *asText;
        int asFlag;
    };
    // Numbers round half away from zero (2.5 to 3, -2.5 to -3), and the flag follows the rounded
    // integer, so 0.4 gives 0 and 0.6 gives 1. Texts are stricter: " 12 " reads as 12, but "12.0"
    // has no integer, though it still has a double. A decimal comma is accepted, a space between
    // digits is not.
    const Case cases[] = {
        {"null", std::nullopt, 0.0, "", 0},
        {"15", 15, 15.0, "15", 1},
        {"0", 0, 0.0, "0", 0},
        {"-1", -1, -1.0, "-1", 1},
        {"12.5", 13, 12.5, "12.5", 1},
        {"2.5", 3, 2.5, "2.5", 1},
        {"-2.5", -3, -2.5, "-2.5", 1},
        {"0.4", 0, 0.4, "0.4", 0},
        {"0.6", 1, 0.6, "0.6", 1},
        {"\" 12 \"", 12, 12.0, " 12 ", 1},
        {"\"12.0\"", std::nullopt, 12.0, "12.0", 0},
        {"\"1,5\"", std::nullopt, 1.5, "1,5", 0},
        {"\" 3 \"", 3, 3.0, " 3 ", 1},
        {"\"1 234,5\"", std::nullopt, 0.0, "1 234,5", 0},
        {"\"\"", std::nullopt, 0.0, "", 0},
        {"\"Yes\"", std::nullopt, 0.0, "Yes", 1},
        {"\"true\"", std::nullopt, 0.0, "true", 1},
        {"\"no\"", std::nullopt, 0.0, "no", 0},
        {"\"-1\"", -1, -1.0, "-1", 1},
        {"\"0\"", 0, 0.0, "0", 0},
        {"\"2.5\"", std::nullopt, 2.5, "2.5", 0},
        {"true", std::nullopt, 0.0, "true", 1},
        {"false", std::nullopt, 0.0, "false", 0},
        {"1e300", std::nullopt, 1e300, "1e+300", 0},
    };
    for (const Case &c : cases) {
        const Json value = parse(c.json);
        EXPECT_EQ(jsonInt(&value), c.asInt) << c.json;
        EXPECT_DOUBLE_EQ(jsonDouble(&value), c.asDouble) << c.json;
        EXPECT_EQ(jsonStr(&value), QString::fromUtf8(c.asText)) << c.json;
        // The flag of 1e300 is not compared, so the 0 in its row is a filler and promises nothing.
        if (std::string(c.json) != "1e300") {
            EXPECT_EQ(jsonBoolInt(&value), c.asFlag) << c.json;
        }
    }
    EXPECT_EQ(jsonInt(nullptr), std::nullopt);
    EXPECT_EQ(jsonStr(nullptr), QString());
}

TEST(LegacyAccessJson, TextLosesOnlyTheEndOfTextCharacter)
{
    // The character U+0003 goes even from the middle of the text, while U+0001 and the trailing
    // space stay: the reader does not trim or strip control characters in general.
    const Json value = QString(QStringLiteral("два") + QChar(3) + QStringLiteral("слова\x01 ")).toStdString();
    EXPECT_EQ(jsonStr(&value), QStringLiteral("дваслова\x01 "));
}

TEST(LegacyAccessJson, TitleCharacterCodes)
{
    struct Case {
        const char *codes;
        const char *vertical;
        const char *horizontal;
        int orientation;
        int indent;
    };
    // Each position has its own meaning: in "TL9" T is vertical, L horizontal, 9 the orientation,
    // and a fourth character would be the indent. A non-digit counts as 0 but keeps its place, so
    // "CCx5" still has indent 5, and the fifth character of "RB12x" is ignored. Empty codes give C
    // and C, yet a lone "B" gives L as the horizontal letter.
    const Case cases[] = {
        {"", "C", "C", 0, 0},   {"B", "B", "L", 0, 0},     {"TL9", "T", "L", 9, 0},
        {"CCx5", "C", "C", 0, 5}, {"RB12x", "R", "B", 1, 2}, {"cc00", "c", "c", 0, 0},
    };
    for (const Case &c : cases) {
        const LegacyTitleTchars t = parseLegacyTitleTchars(QString::fromLatin1(c.codes));
        EXPECT_EQ(t.alignVertical, QString::fromLatin1(c.vertical)) << c.codes;
        EXPECT_EQ(t.alignHorizontal, QString::fromLatin1(c.horizontal)) << c.codes;
        EXPECT_EQ(t.orientation, c.orientation) << c.codes;
        EXPECT_EQ(t.indent, c.indent) << c.codes;
    }
}
