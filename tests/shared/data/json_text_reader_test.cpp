/*
 * Puts the same texts through JsonTextReader and the JSON library, and requires that whatever the
 * reader takes is the library's value too. One helper walks the pull reader recursively and builds
 * a library value from it; a second compares the two results, then sends a fresh reader over the
 * text to skip it. The tests feed the second helper with tables of texts, and look at the depth
 * limit and the conversion to QString by themselves.
 */
#include "shared/data/json_text_reader.h"
#include "shared/data/json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Any value read by the pull reader, as the library's value would hold it.
Json readValue(JsonTextReader &r)
{
    switch (r.peek()) {
    case '{': {
        Json out = Json::object();
        r.beginObject();
        std::string_view key;
        // The loop ends at the closing brace and on a failure alike, so a malformed text unwinds
        // through here without a check of its own.
        while (r.nextMember(key)) {
            // The key is copied before the value is read, so the name does not depend on what the
            // view points at once the reader has moved on. A repeated key replaces the earlier
            // value.
            const std::string name(key);
            out[name] = readValue(r);
        }
        return out;
    }
    case '[': {
        Json out = Json::array();
        r.beginArray();
        while (r.nextElement())
            out.push_back(readValue(r));
        return out;
    }
    case '"': {
        std::string_view s;
        r.readString(s);
        return Json(std::string(s));
    }
    case 't':
    case 'f': {
        bool b = false;
        r.readBool(b);
        return Json(b);
    }
    case 'n':
        r.readNull();
        return Json(nullptr);
    // Any other character lands here, the end of the text and a stray bracket included, and
    // readNumber has to refuse it. What is returned after a failure means nothing until atEnd()
    // has been asked.
    default: {
        JsonTextReader::Number n;
        r.readNumber(n);
        // The kind of number is kept: 1e2 has to dump as 100.0, as the library does, and not as
        // 100.
        return n.integer ? Json(n.whole) : Json(n.value);
    }
    }
}

// What the reader takes, the library takes as the same value, types of
// numbers included; what the library refuses, the reader refuses.
void expectAsTheLibrary(const std::string &text, bool mustTake)
{
    std::optional<Json> library;
    try {
        library = Json::parse(text);
    } catch (const Json::exception &) {
    }
    JsonTextReader reader(text);
    const Json ours = readValue(reader);
    // This is the whole verdict. It must be false after a failure, even where the text has run out
    // as in "{", and also when something follows the value, as in "[1]x".
    const bool took = reader.atEnd();
    if (took) {
        ASSERT_TRUE(library.has_value()) << text;
        EXPECT_EQ(ours.dump(), library->dump()) << text;
        // The library keeps a non-negative integer as unsigned: only the
        // kind of number matters to a reader.
        EXPECT_EQ(ours.is_number_integer(), library->is_number_integer()) << text;
        if (!ours.is_number()) {
            EXPECT_EQ(ours.type(), library->type()) << text;
        }
    }
    if (mustTake) {
        EXPECT_TRUE(took) << text;
    }

    // Skipping checks the same syntax.
    JsonTextReader skipping(text);
    skipping.skipValue();
    // Compared with took and not with the library: a number that reading leaves to the library
    // must be left by skipping as well.
    EXPECT_EQ(skipping.atEnd(), took) << text;
}

} // namespace

TEST(JsonTextReader, TakesWhatTheLibraryReadsTheSameWay)
{
    // Integers of up to eighteen digits must be taken by the reader itself; the longer ones at the
    // end of this test need not be.
    const char *taken[] = {
        R"({})", R"([])", R"( { "a" : [ 1 , 2.5 , -0 , -0.0 , true , false , null ] } )",
        "\t\r\n[1]\n",
        R"({"a":{"b":{"c":[[],[{}]]}},"d":"e"})",
        R"("plain")", R"("Итого по району")", R"("\"\\\/\b\f\n\r\t")", R"("\u0041\u00e9\u0416\u20AC")",
        R"("\ud83d\ude00 and \uD83D\uDE00")", R"("\u0000")", "\"\xF0\x9F\x98\x80\"", "\"\xEF\xBB\xBF" "x\"",
        "\"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF\"",
        "0", "-0", "12", "-7", "999999999999999999", "-999999999999999999", "0.5", "-1.5e-300", "1E+2", "1e2",
        "2.5E-3", "1.7976931348623157e+308", "5e-324", "123456.789",
    };
    for (const char *text : taken)
        expectAsTheLibrary(text, true);

    const char *refused[] = {
        "", " ", "{", "[", "}", "]", "{]", "[}", R"({"a"})", R"({"a":})", R"({"a":1,})", "[1,]", "[,1]", "{,}",
        R"({"a" 1})", R"({a:1})", R"({'a':1})", "[1 2]", "[1,,2]", "tru", "nul", "True", "nulls", "[true false]",
        "01", "-", "+1", ".5", "1.", "1.e2", "1e", "1e+", "-a", "0x10", "NaN", "Infinity", "1e400", "-1e400",
        R"("abc)", R"("\x")", R"("\u12")", R"("\u12G4")", R"("\ud800")", R"("\ud800x")", R"("\ud800\u0041")",
        R"("\udc00")", R"("\ud800\ud800")", "\"a\x01\"", "\"\t\"", "\"\xC0\x80\"", "\"\xC1\xBF\"", "\"\xE0\x80\x80\"",
        "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"", "\"\x80\"", "\"\xC3\"", "\"\xE2\x82\"",
        "\"\xFF\"", "[1]x", "1 2", "{}{}", "\xEF\xBB\xBF{}",
    };
    // False does not itself demand a refusal. That comes from the ASSERT in the helper: a text
    // taken here that the library refuses, such as 1e400 with its overflow, fails there.
    for (const char *text : refused)
        expectAsTheLibrary(text, false);

    // Numbers the library reads in its own way are left to it.
    for (const char *text : {"1234567890123456789", "-1234567890123456789", "18446744073709551615", "1e-400"})
        expectAsTheLibrary(text, false);
}

TEST(JsonTextReader, NestingHasALimitButNoStack)
{
    const auto nested = [](int depth) { return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']'); };
    const std::string atLimit = nested(JsonTextReader::kMaxDepth);
    JsonTextReader shallow(atLimit);
    shallow.skipValue();
    EXPECT_TRUE(shallow.atEnd());
    // Deeper: refused, not followed; the library reads it.
    const std::string deeper = nested(200000);
    JsonTextReader deep(deeper);
    deep.skipValue();
    EXPECT_TRUE(deep.failed());
}

TEST(JsonTextReader, TextKeepsALeadingByteOrderMark)
{
    // The literal is split because a hex escape runs on through every hex digit and would swallow
    // the "a". QString::fromUtf8 drops a leading mark, so the expected text gets it as a separate
    // QChar.
    EXPECT_EQ(JsonTextReader::qstring("\xEF\xBB\xBF" "anna"), QString(QChar(0xFEFF)) + QStringLiteral("anna"));
    EXPECT_EQ(JsonTextReader::qstring("Итого"), QStringLiteral("Итого"));
    // The explicit length 3 carries the zero byte; without it the text would end after "a".
    EXPECT_EQ(JsonTextReader::qstring(std::string_view("a\0b", 3)), QString::fromUtf8("a\0b", 3));
}
