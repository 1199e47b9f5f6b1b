/*
 * Checks that two ways of turning a server answer into a FormTableFillContext agree: mapping a
 * parsed JSON value, and reading the text directly. The JSON value reading sets the expected
 * result, including the error's kind and text. The straight reader may decline a text by returning
 * nothing, but a context it does return must equal the expected one. The inputs go from answers
 * our own writer produced, through unusual and malformed ones, to every one-character change of an
 * answer, a large table and odd cell keys. The cases share no state, as each builds its own
 * context.
 */
#include "features/form_data_entry/data/form_data_entry_wire.h"
#include "features/form_data_entry/data/form_table_fill_context_text.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What reading an answer gives: the context or the error's kind and text.
struct Outcome {
    // Set on success, with the error left empty. On failure it is the other way round.
    std::optional<FormTableFillContext> context;
    QString error;

    // Compares both members, so two failures are equal only if their kind and text match.
    bool operator==(const Outcome &) const = default;
};

// Printed by gtest when a comparison fails. Two differing contexts both print as "a context",
// which is why the checks add the text that was read.
std::ostream &operator<<(std::ostream &out, const Outcome &o)
{
    return out << (o.context ? "a context" : "error: " + o.error.toStdString());
}

// The answer read as a JSON value by the library's own parser, then mapped.
Outcome byJsonValue(const std::string &text)
{
    Outcome o;
    try {
        // Blank text keeps this empty object and so reads as a context without values instead of
        // an error. The inputs "" and " \n" below rely on it.
        Json value = Json::object();
        if (!QByteArray::fromStdString(text).trimmed().isEmpty()) {
            try {
                // The library's own exception is turned into an AppError here, so broken JSON and
                // a non-object such as [] give the same message.
                value = Json::parse(text);
            } catch (const Json::exception &) {
                throw AppError::state(QStringLiteral("Ответ сервера не является JSON-объектом"));
            }
            if (!value.is_object())
                throw AppError::state(QStringLiteral("Ответ сервера не является JSON-объектом"));
        }
        // Inside the outer try, so errors of the mapping end in the outcome too. Another kind of
        // exception would pass through and fail the test.
        o.context = formTableFillContextFromJson(value);
    } catch (const AppError &e) {
        o.error = QString::number(int(e.kind())) + QLatin1Char(' ') + e.fullText();
    }
    return o;
}

// Takes the text entry point, which always ends in a context or an error. Whether the straight
// reader handled the text does not show here, so expectSameReading asks that reader separately.
Outcome byText(const std::string &text)
{
    Outcome o;
    try {
        o.context = formTableFillContextFromJsonText(QByteArray::fromStdString(text));
    } catch (const AppError &e) {
        // Must be put together exactly as in byJsonValue, since the two strings are compared as
        // they are.
        o.error = QString::number(int(e.kind())) + QLatin1Char(' ') + e.fullText();
    }
    return o;
}

// The text reading gives what the value reading gives; where the straight
// reader takes the text itself, it gives that too.
void expectSameReading(const std::string &text, bool straight = false)
{
    const Outcome expected = byJsonValue(text);
    EXPECT_EQ(byText(text), expected) << text;
    const std::optional<FormTableFillContext> read = fillContextFromPlainText(text);
    if (read) {
        // A failed assertion here ends only this helper; the caller's loop goes on with its next
        // text.
        ASSERT_TRUE(expected.context.has_value()) << text;
        EXPECT_EQ(*read, *expected.context) << text;
    }
    // The flag demands a straight reading. Without it either behaviour is accepted, and a text
    // that is still taken straight does not fail.
    if (straight) {
        EXPECT_TRUE(read.has_value()) << "left to the JSON reading: " << text;
    }
}

// A small context with every member our server writes, texts that need
// escapes and values of every kind.
FormTableFillContext sample()
{
    FormTableFillContext c;
    FormTableLayoutForEntry &l = c.layout;
    l.tableId = 12;
    l.fixedColumns = 2;
    l.fixedRows = 2;
    l.floatType = true;
    l.scan = 3;
    l.totalColumns = 4;
    l.totalRows = 5;
    // The index 10 comes before 2 when keys are sorted as text and after it as a number, so the
    // widths must not depend on key order.
    l.columnWidthsByIndex = {{1, 30.5}, {2, 12.0}, {10, 8.0}};
    l.rowHeightsByIndex = {{1, 18.0}};
    // Holds a quote, a line break and a backslash, which JSON strings cannot carry without
    // escapes.
    l.setTitleText(1, 1, QStringLiteral("Наименование \"в кавычках\"\n\\"));
    // A character outside the 16-bit range, which takes a surrogate pair in a QString, followed by
    // a control character.
    l.setTitleText(1, 3, QStringLiteral("Всего 😀") + QChar(0x01));
    l.setTitleText(2, 3, QString());
    l.setTitleText(3, 1, QChar(0xFEFF) + QStringLiteral("Строка"));
    // The arguments are first row, first column, last row, last column. This block covers rows 1
    // and 2 of column 1, and the next one columns 3 and 4 of row 1.
    l.addTitleBlock(1, 1, 2, 1);
    l.addTitleBlock(1, 3, 1, 4);
    l.setTitleHorizontalAlign(1, 1, QStringLiteral("C"));
    l.setTitleHorizontalAlign(1, 3, QStringLiteral("R"));
    l.setTitleVerticalAlign(1, 3, QStringLiteral("B"));
    l.setTitleStyle(1, 1, FormTableTitleCellStyle{QStringLiteral("Times New Roman"), 12, true, false, 90, 1});
    l.setTitleStyle(1, 3, FormTableTitleCellStyle{QStringLiteral("Arial"), 8, false, true, 0, 0});
    // In a run the second number advances. 3, 4, 5 under the first number 3 make one run of three,
    // while the gap between 3 and 5 under 4 gives two runs of one.
    c.cellValues = {{3, 3, 1.0}, {3, 4, -0.0}, {3, 5, 0.1}, {4, 3, 1e20}, {4, 5, -2.5e-7}};
    c.navItems = {{12, "Ф30", "(1000)", "Штаты"}, {13, "Ф30", "(2000)", ""}};
    c.screenTitle = QStringLiteral("Ф30 (1000) — «Штаты»");
    c.formId = 7;
    c.formName = QStringLiteral("Ф30");
    c.tableName = QStringLiteral("(1000)");
    c.hospitalTitle = QStringLiteral("ЦРБ");
    return c;
}

} // namespace

// What our server writes is read straight, and gives the context written.
TEST(FillContextText, OurAnswersAreReadStraight)
{
    const FormTableFillContext c = sample();
    const std::string written = formTableFillContextJsonText(c);
    const std::optional<FormTableFillContext> read = fillContextFromPlainText(written);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, c);
    EXPECT_EQ(read->layout.titleAt(3, 1), QStringLiteral("Строка")); // U+FEFF kept, dropped when shown
    // The cell (2, 1) lies inside the first block, so it answers with that block's first cell.
    EXPECT_EQ(read->layout.titleAnchorIndices(2, 1), (std::pair{1, 1}));
    // The cell (1, 4) is covered by the block that starts at (1, 3) and shows nothing of its own.
    EXPECT_EQ(read->layout.displayTitleAt(1, 4), QString());
    // The two other extremes: a context with nothing set, and the sample without its optional
    // members, navigation items and cell values.
    for (const FormTableFillContext &other : {FormTableFillContext(), [] {
             FormTableFillContext none = sample();
             none.formId.reset();
             none.formName.reset();
             none.tableName.reset();
             none.hospitalTitle.reset();
             none.navItems.clear();
             none.cellValues.clear();
             return none;
         }()})
        expectSameReading(formTableFillContextJsonText(other), true);
}

// Texts our server does not write but the JSON reading takes: the straight
// reader either gives the same or leaves them to it.
TEST(FillContextText, OtherWellFormedTextsReadAsTheirJson)
{
    const std::string written = formTableFillContextJsonText(sample());
    // With the lenient integers, 2.9 reads as 2 and -3.5 as -3, while 9.3e18 exceeds the 64-bit
    // limit of about 9.22e18 and counts as none. Among cell values, 18 digits must be read
    // straight and 19 may be left to the library. Where the flag is false, the straight reader is
    // free to decline, as with most repeated members or 300 nested brackets.
    const struct {
        std::string text;
        bool straight;
    } cases[] = {
        {"{}", true},
        {" {\n \"screenTitle\" : \"x\" ,\r\n\t\"cellRuns\" : [ 4 , 4 , 1 , 7 ] } \n", true},
        {R"({"cellRuns":[4,4,1,7],"layout":{"totalRows":3},"screenTitle":"x"})", true},
        {R"({"layout":null,"cellRuns":null,"navItems":null,"screenTitle":null,"formId":null,"formName":null})", true},
        {R"({"unknown":{"a":[1,{"b":null}],"c":"\u0416"},"layout":{"other":[[[]]],"titleTextByRowCol":{"1_1":"a"}}})", true},
        // Lenient integers: cut toward zero, other values or far numbers as none.
        {R"({"formId":2.9,"layout":{"tableId":-3.5,"fixedRows":"2","fixedColumns":true,"scan":9.3e18,"totalRows":[1]}})", true},
        {R"({"formId":"7","navItems":[1,"a",null,{"tableId":4.5,"other":1},{}]})", true},
        {R"({"layout":{"titleStyleByAnchor":{"1_1":{"fontSize":11.7,"extra":{},"fontName":null}}}})", true},
        {R"({"layout":{"titleHorizontalAlignByAnchor":{"1_1":null},"titleVerticalAlignByAnchor":{"1_2":null}}})", true},
        {R"({"layout":{"mergedTitleCoverKeys":["1_2",5,null,{"a":1},"1_3"]}})", true},
        // Keys that are no "<row>_<col>" mean nothing and are skipped.
        {R"({"layout":{"titleTextByRowCol":{"x":"a","1_x":"b","01_1":"c","+1_1":"d","-0_1":"e","1_2_3":"f",)"
         R"("99999999999_1":"g","1_":"h","_1":"i","":"j","1 _1":"k","-2_-3":"l","1_1":"m"}}})",
         true},
        {R"({"layout":{"titleAnchorByKey":{"x":"1_1","1_2":"y","1_3":null,"2_2":"1_1"},"mergedTitleCoverKeys":["x","02_1"]}})",
         true},
        {R"({"layout":{"titleStyleByAnchor":{"x":{"fontBold":true},"1_1":{"fontBold":true}}}})", true},
        {R"({"layout":{"columnWidthsByIndex":{"x":5,"2":1.5,"-1":2,"1":3},"rowHeightsByIndex":{}}})", true},
        // Keys and texts with escapes.
        {R"({"layout":{"titleTextByRowCol":{"\u0031_1":"\u0416\ud83d\ude00\"\\\/\b\f\n\r\t"}},"screenTitle":"\u00ab\u00bb"})",
         true},
        // A member repeated: the later value in the earlier place.
        {R"({"screenTitle":"a","screenTitle":"b"})", false},
        {R"({"layout":{"titleTextByRowCol":{"1_1":"a","1_2":"b","1_1":"c"}}})", true},
        {R"({"layout":{"titleTextByRowCol":{"1_1":3,"1_1":"c"}}})", false},
        {R"({"layout":{"titleStyleByAnchor":{"1_1":{"fontBold":true},"1_1":"bold"}}})", false},
        {R"({"layout":{"titleStyleByAnchor":{"1_1":{"fontBold":true,"fontBold":false}}}})", false},
        {R"({"layout":{"columnWidthsByIndex":{"1":5,"1":"wide"}}})", false},
        {R"({"layout":{"columnWidthsByIndex":{"1":5,"+1":6,"01":7}}})", false},
        {R"({"layout":{"totalRows":1},"layout":{"totalRows":2}})", false},
        {R"({"cellRuns":[1,1,1,1],"cellRuns":[4,4,1,7]})", false},
        {R"({"navItems":[{"tableId":1,"tableId":2}]})", false},
        // Numbers the library reads its own way.
        {R"({"cellRuns":[4,4,2,12345678901234567890,-1E+2]})", false},
        {R"({"cellRuns":[4,4,1,1e-400]})", false},
        {R"({"cellRuns":[4,4,1,1234567890123456789]})", false},
        {R"({"cellRuns":[4,4,3,123456789012345678,1.5,7],"formId":1})", true},
        {R"({"formId":9223372036854775807})", false},
        {"\xEF\xBB\xBF{}", false},
        {R"({"unknown":)" + std::string(300, '[') + std::string(300, ']') + "}", false},
        {"", false},
        {" \n", false},
        {written + " \n", true},
    };
    for (const auto &c : cases)
        expectSameReading(c.text, c.straight);
}

// Whatever the JSON reading refuses, the text reading refuses with the same
// error.
TEST(FillContextText, MalformedAnswersFailAlike)
{
    const std::string written = formTableFillContextJsonText(sample());
    // Takes everything from the last cellRuns member to the end, closing brace included. This
    // works only as long as the writer puts that member last.
    const std::string runs = written.substr(written.rfind(R"(,"cellRuns":)"));
    // What remains lacks its closing brace, so the texts built on it below add their own runs and
    // the brace. Alone it serves as an answer cut short.
    const std::string head = written.substr(0, written.size() - runs.size());
    // Runs are first number, second number, count, then the values. In [4,4,2,1,2,5,5,1,2,3,4] the
    // first run takes 1 and 2 and the second takes 2, which leaves 3 and 4 without a count. A
    // count larger than the numbers left is refused too, as is a second number that would overflow
    // while advancing. The byte strings near the end are invalid UTF-8: an overlong form, an
    // encoded surrogate, a stray byte and a cut sequence.
    const std::string failing[] = {
        // Not JSON, not an object, cut short.
        "not json", "[]", "5", "\"x\"", "null", written.substr(0, written.size() - 1), written.substr(0, 20),
        written + "}", written + ",", written + written, head,
        // Wrong types of the context's members.
        R"({"layout":[]})", R"({"layout":"x"})", R"({"cellRuns":{}})", R"({"cellRuns":"1"})", R"({"navItems":{}})",
        R"({"screenTitle":5})", R"({"screenTitle":["x"]})", R"({"formName":1})", R"({"tableName":true})",
        R"({"hospitalTitle":{}})", R"({"navItems":[{"formName":1}]})", R"({"navItems":[{"tableTitle":[]}]})",
        // Of the layout's.
        R"({"layout":{"floatType":"yes"}})", R"({"layout":{"isCalculatedForm":1}})",
        R"({"layout":{"columnWidthsByIndex":[]}})", R"({"layout":{"rowHeightsByIndex":"1"}})",
        R"({"layout":{"titleTextByRowCol":[]}})", R"({"layout":{"titleTextByRowCol":{"1_1":3}}})",
        R"({"layout":{"titleTextByRowCol":{"x":true}}})", R"({"layout":{"mergedTitleCoverKeys":"1_1"}})",
        R"({"layout":{"titleAnchorByKey":["1_1"]}})", R"({"layout":{"titleAnchorByKey":{"1_2":1}}})",
        R"({"layout":{"titleHorizontalAlignByAnchor":{"1_1":3}}})", R"({"layout":{"titleVerticalAlignByAnchor":{"1_1":{}}}})",
        R"({"layout":{"titleStyleByAnchor":[]}})", R"({"layout":{"titleStyleByAnchor":{"1_1":{"fontName":5}}}})",
        R"({"layout":{"titleStyleByAnchor":{"1_1":{"fontBold":"yes"}}}})",
        R"({"layout":{"titleStyleByAnchor":{"1_1":{"fontItalic":0}}}})",
        // Malformed runs.
        R"({"cellRuns":[4,4,2,1]})", R"({"cellRuns":[4,4,1,null]})", R"({"cellRuns":[4.0,4,1,1]})",
        R"({"cellRuns":[4,4,0]})", R"({"cellRuns":[4,4,-1,1]})", R"({"cellRuns":[4,4]})", R"({"cellRuns":[4,"4",1,1]})",
        R"({"cellRuns":[4,4,1,true]})", R"({"cellRuns":[[4,4,1,1]]})", R"({"cellRuns":[4,9223372036854775807,2,1,2]})",
        R"({"cellRuns":[4,4,100000000000000000,1,2,3]})", R"({"cellRuns":[4,4,2,1,2,5,5,1,2,3,4]})",
        head + R"(,"cellRuns":[4,4,1,01]})", head + R"(,"cellRuns":[4,4,1,1.]})", head + R"(,"cellRuns":[4,4,1,-]})",
        head + R"(,"cellRuns":[4,4,1,1e400]})", head + R"(,"cellRuns":[4,4,1,1,]})",
        // Errors in two places: the value reading's order decides which is told.
        R"({"screenTitle":5,"layout":{"floatType":"yes"}})", R"({"cellRuns":[1],"layout":{"titleTextByRowCol":{"1_1":3}}})",
        R"({"navItems":[{"formName":1}],"cellRuns":[1]})",
        // Bad text inside strings.
        R"({"screenTitle":"\x"})", R"({"screenTitle":"\ud800"})", R"({"screenTitle":"\udc00\ud800"})",
        R"({"screenTitle":"\u12"})", "{\"screenTitle\":\"a\x01\"}", "{\"screenTitle\":\"\xC0\x80\"}",
        "{\"screenTitle\":\"\xED\xA0\x80\"}", "{\"layout\":{\"titleTextByRowCol\":{\"1_1\":\"\xFF\"}}}",
        "{\"layout\":{\"titleTextByRowCol\":{\"1_1\xE2\x82\":\"a\"}}}",
        // Syntax.
        R"({"layout":{"titleTextByRowCol":{"1_1":"a",}}})", R"({"a":[1,"cellRuns":[4,4,1,7]})", R"({"a" 1})",
        R"({"layout":{"floatType":tru}})", R"({"formId":nul})", R"({"formId":-})", R"({"formId":1e400})",
        R"({,"formId":1})", R"({"formId":1,})", R"({"a":1}{"b":2})",
        "{\"unknown\":" + std::string(300, '[') + std::string(299, ']') + "}",
    };
    for (const std::string &text : failing) {
        const Outcome expected = byJsonValue(text);
        // Makes sure the list holds only failures. Without this check a text that both readers
        // accept would pass the comparison unnoticed.
        EXPECT_FALSE(expected.context.has_value()) << text;
        expectSameReading(text);
    }
}

// Every text one change away from an answer of ours reads as its JSON: a
// character dropped, doubled or replaced by one that matters to a reader,
// and every cut.
TEST(FillContextText, NearbyTextsReadAsTheirJson)
{
    FormTableFillContext c = sample();
    // One width and one navigation item keep the text short, because every byte of it leads to 23
    // or 24 readings below.
    c.layout.columnWidthsByIndex = {{1, 30.5}};
    c.navItems.resize(1);
    const std::string written = formTableFillContextJsonText(c);
    const std::string swaps[] = {"\"", "\\", ",", ":", "{", "}", "[", "]", "n", "t", "0", "-", ".", "e", " ",
                                 "\x01", "\xFF", "\xD0", "u", "_", "x"};
    std::size_t straight = 0;
    std::size_t tried = 0;
    // An assertion that fails in here leaves only the lambda: the loop continues, and that text is
    // not counted as tried.
    const auto check = [&](const std::string &text) {
        const Outcome expected = byJsonValue(text);
        const Outcome got = byText(text);
        ASSERT_EQ(got, expected) << text;
        if (const auto read = fillContextFromPlainText(text)) {
            ASSERT_TRUE(expected.context.has_value()) << text;
            ASSERT_EQ(*read, *expected.context) << text;
            ++straight;
        }
        ++tried;
    };
    // Steps over bytes, not characters, so dropping or replacing one half of a Cyrillic letter
    // also yields invalid UTF-8. At position 0 the cut is the empty text, which reads as an empty
    // object.
    for (std::size_t at = 0; at < written.size(); ++at) {
        check(written.substr(0, at));
        check(written.substr(0, at) + written.substr(at + 1));
        // Doubles the byte: for "abc" at position 1 this gives "a" + "b" + "bc", that is "abbc".
        check(written.substr(0, at) + written[at] + written.substr(at));
        // A swap equal to the byte already there is passed over, since it would only test the
        // unchanged answer again.
        for (const std::string &swap : swaps)
            if (swap[0] != written[at])
                check(written.substr(0, at) + swap + written.substr(at + 1));
    }
    // Most texts change a member that still reads: the straight reader must
    // take its share rather than leave everything to the JSON reading.
    EXPECT_GT(straight, tried / 20);
}

// The straight reader puts the titles through the layout's own setters: a
// large table reads as the JSON reading gives it.
TEST(FillContextText, LargeLayoutReadsStraight)
{
    FormTableFillContext context;
    FormTableLayoutForEntry &l = context.layout;
    l.fixedRows = 3;
    l.fixedColumns = 2;
    l.totalRows = 400;
    l.totalColumns = 60;
    for (int r = 1; r <= l.totalRows; ++r)
        for (int c = 1; c <= l.totalColumns; ++c) {
            // Only the first three rows and the first two columns carry titles: 3 * 60 + 397 * 2 =
            // 974 cells out of 24000.
            if (r > l.fixedRows && c > l.fixedColumns)
                continue;
            l.setTitleText(r, c, QStringLiteral("Заголовок %1.%2").arg(r).arg(c));
            l.setTitleHorizontalAlign(r, c, r % 2 ? QStringLiteral("C") : QStringLiteral("L"));
            l.setTitleStyle(r, c, FormTableTitleCellStyle{QStringLiteral("Arial"), 8 + r % 5, r % 3 == 0, false, 0, 0});
            // Puts 2 by 2 blocks at columns 3, 7 and so on up to 59, where the last one ends
            // exactly at column 60.
            if (r == 1 && c % 4 == 3)
                l.addTitleBlock(r, c, r + 1, c + 1);
            else if (l.titleAnchorIndices(r, c) == std::pair{r, c})
                l.addTitleBlock(r, c, r, c);
        }
    for (int c = 3; c <= l.totalColumns; ++c)
        for (int r = 4; r <= l.totalRows; r += 2)
            context.cellValues.append({c, r, r * 0.5 - c});
    const std::string text = formTableFillContextJsonText(context);
    const std::optional<FormTableFillContext> read = fillContextFromPlainText(text);
    ASSERT_TRUE(read.has_value());
    // Compared with the context that was written and then with the JSON reading, so a loss in the
    // writer shows up as well as a difference between the readers.
    EXPECT_EQ(*read, context);
    EXPECT_EQ(*read, formTableFillContextFromJson(Json::parse(text)));
}

// Only "<row>_<col>" as a number is written names a cell; every other key
// is dropped by both readers, with the value it holds.
TEST(FillContextText, KeysThatNameNoCellAreDropped)
{
    // The members hold near misses of a cell key: a leading zero, a plus sign, minus zero, a third
    // part, a blank, a missing half and a number beyond 32 bits. Plain negative numbers count as
    // well written, so -2_-3 survives next to 1_1.
    const std::string text =
        R"({"layout":{"titleTextByRowCol":{"x":"a","1_x":"b","01_1":"c","+1_1":"d","-0_1":"e","1_2_3":"f",)"
        R"("99999999999_1":"g","1_":"h","_1":"i","":"j","1 _1":"k","-2_-3":"l","1_1":"m","2_01":"n"},)"
        R"("mergedTitleCoverKeys":["1_2","1_02","x"],)"
        R"("titleAnchorByKey":{"1_2":"1_1","1_3":"1_01","1_4":null,"1_05":"1_1"},)"
        R"("titleHorizontalAlignByAnchor":{"1_1":"C","1_1 ":"R"},"titleVerticalAlignByAnchor":{"a_b":"B"},)"
        R"("titleStyleByAnchor":{"1_1":{"fontBold":true},"+1_1":{"fontItalic":true}}}})";
    FormTableLayoutForEntry expected;
    expected.setTitleText(1, 1, QStringLiteral("m"));
    expected.setTitleText(-2, -3, QStringLiteral("l"));
    // The text gives the cover mark and the anchor of (1, 2) in separate members, so the
    // expectation sets each by its own call.
    expected.markTitleCover(1, 2);
    expected.setTitleAnchor(1, 2, 1, 1);
    expected.setTitleHorizontalAlign(1, 1, QStringLiteral("C"));
    FormTableTitleCellStyle bold;
    // Only bold is set. The italic flag sits under "+1_1" and must not end up on the cell (1, 1).
    bold.fontBold = true;
    expected.setTitleStyle(1, 1, bold);
    const std::optional<FormTableFillContext> read = fillContextFromPlainText(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->layout, expected);
    // The JSON reading is checked against the same hand-built layout, so both readers keeping a
    // wrong key together would still be noticed.
    EXPECT_EQ(formTableFillContextFromJson(Json::parse(text)).layout, expected);
}
