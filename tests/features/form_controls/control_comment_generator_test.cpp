/*
 * Generates comment texts for form controls from their two sides, relation and cycle, and compares
 * them with expected texts. The fixture builds a small year whose row titles carry printed codes;
 * a lookup reads that year, a cache wraps the lookup, and the generator asks the cache. A file of
 * golden cases drives two of the tests, one for the texts and their stability and one for cached
 * against direct lookups. The remaining cases check the code-list helpers and the year stamp
 * without a fixture.
 */
#include "features/form_controls/domain/control_comment_generator.h"

#include "core/utils/app_error.h"
#include "features/form_controls/data/local_control_comment_lookup.h"
#include "features/form_controls/domain/cached_control_comment_lookup.h"
#include "shared/domain/axis_mutation_control_comment_stamp.h"
#include "support/fixture_year.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// The printer sits in Qt's namespace so that the test library finds it by argument lookup even
// where Qt is built inside a namespace of its own; failures then show readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }
QT_END_NAMESPACE

namespace {

QString q(const char *s) { return QString::fromUtf8(s); }

// Form Ф12, table (1000): 2 header rows, 2 side columns, 12 grid columns
// (data columns 3..12), 22 grid rows (data rows 1..20); data rows 1..4 are
// titled Всего -> 1, городские -> 1.1, сельские -> 1.2, прочие -> 1.3.
// Form Ф13 has a table (500) with one data column.
class ControlCommentGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The year has to exist before the lookup, which is built over its main database at the
        // end.
        year.emplace(FixtureYear::createEmpty(dir.filePath(QStringLiteral("year"))));
        const qint64 form = year->addForm(q("Ф12"), q("Форма 12"), 1);
        const qint64 table = year->addTable(form, q("(1000)"), q("Таблица"), 2, 2, 12, 22);
        const char *titles[][2] = {{"Всего", "1"}, {"городские", "1.1"}, {"сельские", "1.2"}, {"прочие", "1.3"}};
        for (int i = 0; i < 4; ++i) {
            // Grid rows count from 1 and include the two header rows, so grid row 3 is data row 1.
            // Each title covers a single cell: the name in column 1, the printed code in column 2.
            year->addTitle(table, 3 + i, 1, 3 + i, 1, q(titles[i][0]));
            year->addTitle(table, 3 + i, 2, 3 + i, 2, q(titles[i][1]));
        }
        const qint64 other = year->addForm(q("Ф13"), q("Форма 13"), 2);
        // Two grid columns less one side column leave the single data column.
        year->addTable(other, q("(500)"), q("Одна графа"), 1, 1, 2, 4);
        lookup.emplace(year->main());
    }

    QString generate(FormControlKind kind, const QString &form, const QString &table, const QString &left,
                     const QString &relation, const QString &right, const QString &cycl, const QString &old = {})
    {
        // The cache lives for one call only, so no result here depends on what an earlier call
        // looked up.
        CachedControlCommentLookup cached(*lookup);
        return ControlCommentGenerator(cached).generate(form, table, kind, left, relation, right, cycl, old, 2025);
    }
    QString intra(const char *left, const char *relation, const char *right, const char *cycl, const char *old = "")
    {
        return generate(FormControlKind::intraTable, q("Ф12"), q("(1000)"), q(left), q(relation), q(right), q(cycl),
                        q(old));
    }

    // Members are destroyed in reverse order: the lookup goes first, then the year it reads, then
    // the folder the year lies in.
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    std::optional<LocalControlCommentLookup> lookup;
};

struct GoldenCase {
    FormControlKind kind;
    QString form, table, left, relation, right, cycl, old, expected;
};

// One case a line, as nine fields separated by a bar, which therefore cannot occur inside a field.
// Blank lines and those starting with # are skipped. A line with another number of fields fails
// the test but does not stop the reading.
QList<GoldenCase> readGolden()
{
    QList<GoldenCase> out;
    const QString text = QString::fromUtf8(readText(QStringLiteral(FORM_CONTROLS_GOLDEN_DIR "/generated_comments.txt")));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Splitting keeps empty parts, so a case with no cycle or no old comment still has nine
        // fields.
        const QStringList f = line.split(QLatin1Char('|'));
        if (f.size() != 9) {
            ADD_FAILURE() << "bad golden line: " << line.toStdString();
            continue;
        }
        out.append({form_control_kind::fromName(f[0]).value_or(FormControlKind::intraTable), f[1], f[2], f[3], f[4],
                    f[5], f[6], f[7], f[8]});
    }
    return out;
}

} // namespace

TEST_F(ControlCommentGeneratorTest, ReproducesTheExampleTable)
{
    // Rows 2 and 3 appear under their printed codes 1.1 and 1.2, and the column shared by both
    // terms is taken out of the brackets.
    EXPECT_EQ(intra("СТР1ГР3", ">=", "СТР2ГР3+СТР3ГР3", ""), q("стр1гр3 >= гр3(стр1.1+стр1.2)_2025a"));
    // An empty relation is written as "=". Codes 1.1 and 1.2 follow each other and form a range,
    // but 1 and 1.1 do not, so the 1 stands alone.
    EXPECT_EQ(intra("ГР3", "", "ГР4+ГР5", "СТР[1,2,3]"), q("гр3 = гр4+гр5, по строкам 1,1.1-1.2_2025a"));
    // Columns 3..12 are all the data columns of the table, so the text says so instead of giving
    // the range.
    EXPECT_EQ(intra("СТР1", "=", "СТР2+СТР3", "ГР[3..12]"), q("стр1 = стр1.1+стр1.2, по всем графам_2025a"));
    EXPECT_EQ(intra("СТР1", "=", "СТР2+СТР3", "ГР[3,4,5,7]"), q("стр1 = стр1.1+стр1.2, по графам 3-5,7_2025a"));
    EXPECT_EQ(intra("СТР1", "=", "СТР2+СТР3", "ГР4"), q("стр1 = стр1.1+стр1.2, по графе 4_2025a"));
    EXPECT_EQ(intra("ГР3", "=", "ГР4", "СТР[1..20]"), q("гр3 = гр4, по всем строкам_2025a"));
    // Three codes in a row are shortened to the first and the last, while two are written out.
    EXPECT_EQ(intra("СТР[2..4]ГР3", "=", "СТР[2,3]ГР3", ""), q("стр(1.1+..+1.3)гр3 = стр(1.1+1.2)гр3_2025a"));
    EXPECT_EQ(intra("СТР1ГР[3..5]", "=", "СТР1ГР3+СТР1ГР3", ""), q("стр1гр(3+..+5) = стр1гр3+стр1гр3_2025a"));
}

// With no table there are no titles and no size: rows keep their own numbers, and 1..20 stays a
// range because it cannot be recognised as all rows. The shared column is still taken out.
TEST_F(ControlCommentGeneratorTest, TableNotFoundFallsBackToNumbers)
{
    const auto unknown = [&](const char *left, const char *right, const char *cycl) {
        return generate(FormControlKind::intraTable, q("Ф12"), q("(9000)"), q(left), q(">="), q(right), q(cycl));
    };
    EXPECT_EQ(unknown("ГР3", "ГР4", "СТР[1..20]"), q("гр3 >= гр4, по строкам 1-20_2025a"));
    EXPECT_EQ(unknown("СТР1ГР3", "СТР2ГР3+СТР3ГР3", ""), q("стр1гр3 >= гр3(стр2+стр3)_2025a"));
}

// Only the note after the formula is kept from the old comment. The formula itself is generated
// anew, even where the old one was written differently, and the stamp changes from 2024a to 2025a.
TEST_F(ControlCommentGeneratorTest, CarriesTheHumanNoteOver)
{
    EXPECT_EQ(intra("СТР1ГР3", ">=", "СТР2ГР3+СТР3ГР3", "", "стр1гр3 >= стр1.1гр3+стр1.2гр3, кроме ФАП_2024a"),
              q("стр1гр3 >= гр3(стр1.1+стр1.2), кроме ФАП_2025a"));
    EXPECT_EQ(intra("СТР1ГР3", ">=", "СТР2ГР3+СТР3ГР3", "", "стр1гр3 >= стр1.1гр3+стр1.2гр3_уточнить_2024a"),
              q("стр1гр3 >= гр3(стр1.1+стр1.2)_уточнить_2025a"));
    EXPECT_EQ(intra("ГР3", "=", "ГР4+ГР5", "СТР[1..20]", "гр3 = гр4+гр5, по всем строкам (кроме строки 10)_2024a"),
              q("гр3 = гр4+гр5, по всем строкам (кроме строки 10)_2025a"));
    EXPECT_EQ(intra("ГР3", "=", "ГР4+ГР5", "СТР[1..20]", "гр3 = гр4+гр5, по всем строкам, кроме ФАП_2024a"),
              q("гр3 = гр4+гр5, по всем строкам, кроме ФАП_2025a"));
    // A comma note is not looked for behind a listed cycle.
    EXPECT_EQ(intra("ГР3", "=", "ГР4+ГР5", "СТР[1,2,3]", "гр3 = гр4+гр5, кроме ФАП_2024a"),
              q("гр3 = гр4+гр5, по строкам 1,1.1-1.2_2025a"));
    // Already there: not added again.
    EXPECT_EQ(ControlCommentGenerator::withPreservedHumanNote(q("стр1 = стр2, Кроме ФАП_2025a"),
                                                              q("стр1 = стр3, кроме ФАП_2024a"), 2025),
              q("стр1 = стр2, Кроме ФАП_2025a"));
}

TEST_F(ControlCommentGeneratorTest, GoldenCommentsAndTheirStability)
{
    const QList<GoldenCase> cases = readGolden();
    // Without this an empty file of cases would let the loop pass with nothing checked.
    ASSERT_GE(cases.size(), 10);
    for (const GoldenCase &c : cases) {
        SCOPED_TRACE(c.left.toStdString() + " " + c.relation.toStdString() + " " + c.right.toStdString());
        const QString first = generate(c.kind, c.form, c.table, c.left, c.relation, c.right, c.cycl, c.old);
        EXPECT_EQ(first, c.expected);
        // The generated text goes back in as the old comment and must come out unchanged;
        // otherwise each further generation could add the note or the stamp once more.
        EXPECT_EQ(generate(c.kind, c.form, c.table, c.left, c.relation, c.right, c.cycl, first), first);
    }
}

TEST_F(ControlCommentGeneratorTest, BlankSideIsRefused)
{
    // Caught by hand because the kind and the message matter, not just that something is thrown.
    // One side made of spaces is enough for the refusal, though the other is valid.
    try {
        intra("  ", "=", "СТР1ГР3", "");
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_EQ(e.kind(), AppError::Kind::InvalidArgument);
        EXPECT_EQ(e.message(), q("Левое и правое выражения не должны быть пустыми"));
        EXPECT_TRUE(ControlCommentGenerator::isBlankSidesError(e));
    }
}

TEST_F(ControlCommentGeneratorTest, CacheGivesTheSameTexts)
{
    LocalControlCommentLookup plain(year->main());
    // One cache serves all the cases, unlike in generate() of the fixture, so an answer kept under
    // too coarse a key would show up as a wrong text in a later case.
    CachedControlCommentLookup cached(plain);
    ControlCommentGenerator direct(plain);
    ControlCommentGenerator memo(cached);
    for (const GoldenCase &c : readGolden())
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(memo.generate(c.form, c.table, c.kind, c.left, c.relation, c.right, c.cycl, c.old, 2025),
                      direct.generate(c.form, c.table, c.kind, c.left, c.relation, c.right, c.cycl, c.old, 2025));
}

TEST(ControlCommentHelpersTest, CodesAndComparisons)
{
    using G = ControlCommentGenerator;
    // Codes are compared part by part as numbers, so 1.10 follows 1.9. Both need the same depth
    // and the same leading parts, and the last part must be a number.
    EXPECT_TRUE(G::isNextPrintedCode(q("1.9"), q("1.10")));
    EXPECT_TRUE(G::isNextPrintedCode(q("2"), q("3")));
    EXPECT_FALSE(G::isNextPrintedCode(q("1"), q("1.1")));
    EXPECT_FALSE(G::isNextPrintedCode(q("1.2"), q("2.3")));
    EXPECT_FALSE(G::isNextPrintedCode(q("1.a"), q("1.b")));
    EXPECT_EQ(G::enumeratePrintedCodeList({q("1"), q("2"), q("3"), q("5")}), q("1-3,5"));
    // The range form is used from two codes on, while the sum form two lines below shortens only
    // from three.
    EXPECT_EQ(G::enumeratePrintedCodeList({q("1"), q("2")}), q("1-2"));
    EXPECT_EQ(G::collapsePrintedCodeList({q("1"), q("2"), q("3"), q("5")}), q("1+..+3+5"));
    EXPECT_EQ(G::collapsePrintedCodeList({q("1"), q("2")}), q("1+2"));
    EXPECT_EQ(G::collapsePrintedCodeList({}), QString());
    EXPECT_EQ(G::extractPrintedCodeFromTitle(q("Всего -> 10.3.2 -> прочие")), q("10.3.2"));
    EXPECT_EQ(G::extractPrintedCodeFromTitle(q("Всего")), std::nullopt);
    // The year stamp and trailing spaces do not count in the comparison, but the case of letters
    // does.
    EXPECT_TRUE(G::commentsMatchForAudit(q("стр1гр3 = стр2гр3_2024a"), q("стр1гр3 = стр2гр3_2025a")));
    EXPECT_TRUE(G::commentsMatchForAudit(q("стр1гр3 = стр2гр3  "), q("стр1гр3 = стр2гр3_2025a")));
    EXPECT_FALSE(G::commentsMatchForAudit(q("Стр1гр3 = стр2гр3"), q("стр1гр3 = стр2гр3")));
}

TEST(AxisMutationControlCommentStampTest, Stamps)
{
    namespace S = AxisMutationControlCommentStamp;
    // Only the last stamp is replaced, so X_2023a_2024a keeps its 2023a. A bare year after a space
    // or a hyphen is replaced too, but the five digits of 12345 and the year followed by a capital
    // B stay as text. Blank input gives the stamp alone.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"Сумма строк", "Сумма строк_2025a"}, {"Сумма строк_2024a", "Сумма строк_2025a"},
        {"Итог 2024", "Итог_2025a"},         {"Итог-2024", "Итог_2025a"},
        {"Код_2024a  ", "Код_2025a"},         {"X_2023a_2024a", "X_2023a_2025a"},
        {"Строка 12345", "Строка 12345_2025a"}, {"Итог-2024B", "Итог-2024B_2025a"},
        {"  ", "_2025a"},                    {"", "_2025a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(S::apply(q(c.in), 2025), q(c.out)) << c.in;
    EXPECT_EQ(S::stripYearSuffix(q("Сумма строк_2024a")), q("Сумма строк"));
    // Trailing spaces go even when there is no stamp to remove.
    EXPECT_EQ(S::stripYearSuffix(q("без штампа  ")), q("без штампа"));
    EXPECT_EQ(S::normalizeLetter(q(" B ")), QLatin1Char('b'));
    // A Cyrillic letter is not used for the stamp; the letter falls back to a.
    EXPECT_EQ(S::normalizeLetter(q("я")), QLatin1Char('a'));
}
