/*
 * Checks the text format in which controls are exchanged: one control per line, seven to nine
 * quoted fields separated by commas. Reading is covered field by field and error by error, writing
 * against a golden file. The two directions are not symmetrical: origin and author are read but
 * not written, and the export drops some dots. The last test therefore asks only that a line, once
 * written, reads back and is written the same way again.
 */
#include "features/form_controls/domain/controls_ovt_codec.h"

#include "core/utils/legacy_text.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

namespace {
QString q(const char *s) { return QString::fromUtf8(s); }

// Returns the message of the format error, or an empty string if the line was read. Since the
// expected messages are not empty, a line accepted by mistake fails the comparison.
QString formatError(const QString &line)
{
    try {
        ControlsOvtCodec::recordFromLine(line);
    } catch (const ControlsOvtFormatError &e) {
        return e.message();
    }
    return QString();
}
} // namespace

TEST(ControlsOvtCodecTest, ReadsTheFieldsOfALine)
{
    const ControlRecord intra =
        ControlsOvtCodec::recordFromLine(q(R"x("ф11"," (1000) ","СТР1"," = ","СТР2+СТР3","ГР[1..4]","Итого")x"));
    // Reading puts the form name in upper case and trims the table name and the relation.
    EXPECT_EQ(intra.formName, q("Ф11"));
    EXPECT_EQ(intra.tableName, q("(1000)"));
    EXPECT_EQ(intra.leftExpression, q("СТР1"));
    EXPECT_EQ(intra.relation, q("="));
    EXPECT_EQ(intra.cycl, q("ГР[1..4]"));
    EXPECT_EQ(intra.comment, q("Итого"));
    // A line of seven fields carries no origin, so the record counts as main and has no author.
    EXPECT_EQ(intra.origin, FormControlOrigin::main);
    EXPECT_FALSE(intra.userName);
    EXPECT_FALSE(intra.id);

    // The eighth field is the origin, matched without regard to case or outer spaces; the ninth is
    // the author. Empty form and table fields become unset values, not empty strings.
    const ControlRecord user = ControlsOvtCodec::recordFromLine(q(R"("","","a","<","b","","c"," USER "," Статистик ")"));
    EXPECT_FALSE(user.formName);
    EXPECT_FALSE(user.tableName);
    EXPECT_EQ(user.origin, FormControlOrigin::user);
    EXPECT_EQ(user.userName, q("Статистик"));
    // The author is kept for the user origin only; here the ninth field is present but ignored.
    const ControlRecord ai = ControlsOvtCodec::recordFromLine(q(R"("","","a","<","b","","c","ai","Статистик")"));
    EXPECT_EQ(ai.origin, FormControlOrigin::ai);
    EXPECT_FALSE(ai.userName);

    // A doubled quote inside a field stands for one quote, and a comma inside quotes does not
    // split the field.
    EXPECT_EQ(ControlsOvtCodec::splitLegacyLine(q(R"("a""b","","x,y","=","","","")")),
              (QStringList{q("a\"b"), q(""), q("x,y"), q("="), q(""), q(""), q("")}));
}

TEST(ControlsOvtCodecTest, FormatErrors)
{
    const struct {
        const char *line;
        const char *error;
    } cases[] = {
        {"   ", "Пустая строка"},
        {R"(x"a","b","c","=","d","e","f")", "Строка должна начинаться с кавычки"},
        {R"("a","b","c","=","d","e")", "Ожидалось не менее 7 полей, получено 6"},
        {R"("a","b","c","=","d","e","f","g","h","i")", "Лишние поля после 9-го (формат поддерживает максимум 9)"},
        {R"("a" ,"b","c","=","d","e","f")", "После поля ожидается запятая и открывающая кавычка либо конец строки"},
        {R"("a","b","c","=","d","e","f)", "Незакрытая кавычка в строке"},
        {R"("a","b","c","=>","d","e","f")", "Недопустимый знак сравнения: =>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatError(q(c.line)), q(c.error)) << c.line;
}

TEST(ControlsOvtCodecTest, ExportMatchesTheGoldenFile)
{
    // The relation is not set here: a new record starts with "=", as the line expected in
    // OpenRangesLoseTheirDots also shows.
    ControlRecord intra;
    intra.id = 1;
    intra.formName = q("Ф11");
    intra.tableName = q("(1000)");
    intra.leftExpression = q("СТР1");
    intra.rightExpression = q("СТР2+СТР3");
    intra.cycl = q("ГР[1..4]");
    intra.comment = q("Итого");
    ControlRecord inter;
    inter.formName = q("Ф11");
    inter.leftExpression = q("Т[1000]СТР1ГР3");
    inter.relation = q(">=");
    inter.rightExpression = q("Т[2000]СТР1ГР2");
    inter.comment = q("Межтабличный \"контроль\" с запятой, внутри");
    inter.origin = FormControlOrigin::user;
    inter.userName = q("Статистик");
    ControlRecord form;
    form.leftExpression = q("Ф11Т[1000]СТР1ГР3");
    form.relation = q("<=");
    form.rightExpression = q("Ф99Т[1000]СТР1ГР2");
    form.cycl = q("СТР[5..]");
    form.comment = q("Строка с\r\nпереносом  и\tпробелами");
    form.comment.replace(QLatin1Char('\t'), QStringLiteral("  "));

    // The comparison is made on CP1251 bytes, so it covers the encoding and line ends as well as
    // the text.
    const QByteArray bytes = encodeCp1251Bytes(ControlsOvtCodec::encode({intra, inter, form}));
    EXPECT_EQ(bytes, readText(QStringLiteral(FORM_CONTROLS_GOLDEN_DIR "/export.ovt")));
    EXPECT_EQ(ControlsOvtCodec::encode({}), QString());

    // Reading the file back: origin and author are not written.
    const QStringList lines = decodeBytes(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The third comment contains a CR LF of its own. If the export kept it, the split would give
    // more than three lines.
    ASSERT_EQ(lines.size(), 3);
    const ControlRecord back = ControlsOvtCodec::recordFromLine(lines[1]);
    EXPECT_EQ(back.comment, inter.comment);
    EXPECT_EQ(back.origin, FormControlOrigin::main);
    EXPECT_FALSE(back.userName);
    EXPECT_FALSE(back.tableName);
}

// A pair of dots stays only between two numbers, as in [1..3]. The rule applies to the comment as
// well, so "до 10.." loses its ending.
TEST(ControlsOvtCodecTest, OpenRangesLoseTheirDots)
{
    ControlRecord r;
    r.leftExpression = q("СТР[5..]+ГР[..7]+СТР[1..3]");
    r.comment = q("до 10..");
    EXPECT_EQ(ControlsOvtCodec::lineFromRecord(r), q(R"("","","СТР[5]+ГР[7]+СТР[1..3]","=","","","до 10")"));
}

// Runs of dots longer than one pair: an export drops the whole run, and what
// it writes reads back as a control it writes the same way (found by the
// fuzz target: "2...." was written as "2..", then as "2").
TEST(ControlsOvtCodecTest, AnExportedLineReadsBackAsTheSameLine)
{
    // In these cases a run of even length vanishes and one of odd length leaves a single dot: five
    // dots after 5 give "5.", three between 2 and 4 give "2.4". The plain pair in 1..3 is kept.
    const struct {
        const char *left, *written;
    } cases[] = {
        {"СТР2....ГР1", "СТР2ГР1"},
        {"ГР[......7]", "ГР[7]"},
        {"СТР[5.....]", "СТР[5.]"},
        {"СТР[1..3]+ГР[2...4]", "СТР[1..3]+ГР[2.4]"},
        {"-----........2.......+", "-----2.+"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.left);
        ControlRecord r;
        r.leftExpression = q(c.left);
        const QString line = ControlsOvtCodec::lineFromRecord(r);
        EXPECT_EQ(ControlsOvtCodec::recordFromLine(line).leftExpression, q(c.written));
        // Writing the record that was just read must change nothing more, or repeated export and
        // import would keep altering the control.
        EXPECT_EQ(ControlsOvtCodec::lineFromRecord(ControlsOvtCodec::recordFromLine(line)), line);
    }
}
