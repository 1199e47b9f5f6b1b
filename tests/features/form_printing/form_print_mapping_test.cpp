/*
 * Covers the path from the text of a print layout to the fills for a Word template. Lines are
 * parsed into blocks that tie a rectangle of a form's table to a place in a Word table, table
 * names are matched despite quotes, brackets and case, and the blocks then yield either stored
 * figures or debug labels. Much of the risk lies in the offsets between model, stored and Word
 * positions, so the cases use small blocks whose result can be worked out by hand.
 */
#include "core/utils/app_error.h"
#include "features/form_printing/domain/form_print_mapping.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// In each pair of numbers the column comes before the row, as in the layout text, whereas
// FormPrintWordFill gives the row first. Mixing them up still compiles, since they are all int.
FormPrintMappingLine line(int wtn, int wsc, int wsr, const QString &mtn, int msc, int msr, int mec, int mer)
{
    return {wtn, wsc, wsr, mtn, msc, msr, mec, mer};
}

} // namespace

TEST(FormPrintMapping, ParsesLinesOfEveryAcceptedShape)
{
    // The name is kept as written, quotes and brackets included; it is normalised only when a
    // table is looked up. Spaces around the numbers are dropped.
    const struct {
        QString text;
        FormPrintMappingLine expected;
    } cases[] = {
        {QStringLiteral("1,2,3,(1000),3,1,5,4"), line(1, 2, 3, QStringLiteral("(1000)"), 3, 1, 5, 4)},
        {QStringLiteral("  2 , 1 , 1 ,\"Т 2000\", 2,1,3,2   "), line(2, 1, 1, QStringLiteral("\"Т 2000\""), 2, 1, 3, 2)},
        // A quoted name written straight after the third number.
        {QStringLiteral("1,2,3 \u201C(1000)\u201D,3,1,5,4"), line(1, 2, 3, QStringLiteral("\u201C(1000)\u201D"), 3, 1, 5, 4)},
        {QStringLiteral("1,2,3'1000',3,1,5,4"), line(1, 2, 3, QStringLiteral("'1000'"), 3, 1, 5, 4)},
    };
    for (const auto &c : cases) {
        const auto lines = parseFormPrintMapping(c.text);
        ASSERT_EQ(lines.size(), 1) << c.text.toStdString();
        EXPECT_EQ(lines[0], c.expected) << c.text.toStdString();
    }
    // Blank lines and a stray carriage return before a line are ignored, so two lines remain.
    EXPECT_EQ(parseFormPrintMapping(QStringLiteral("\r\n1,1,1,a,1,1,1,1\r\n\n\r2,2,2,b,2,2,2,2\n")).size(), 2);
}

TEST(FormPrintMapping, MalformedLinesNameTheFieldAndTheLine)
{
    // The field named is the one where parsing stops. With seven fields the message names mec and
    // not mer, because mec has no comma after it; 1,2,3 stops at wsr for the same reason.
    const struct {
        QString text;
        QString message;
    } cases[] = {
        {QStringLiteral("1,2,3,(1000),3,1,5"),
         QStringLiteral("Некорректный формат строки макета печати (mec): «1,2,3,(1000),3,1,5»")},
        {QStringLiteral("x,2,3,(1000),3,1,5,4"),
         QStringLiteral("Некорректный формат строки макета печати (wtn): «x,2,3,(1000),3,1,5,4»")},
        {QStringLiteral("1,2,3,(1000),3,1,5,4x"),
         QStringLiteral("Некорректный формат строки макета печати (mer): «1,2,3,(1000),3,1,5,4x»")},
        {QStringLiteral("1,2,3"), QStringLiteral("Некорректный формат строки макета печати (wsr): «1,2,3»")},
    };
    for (const auto &c : cases) {
        try {
            // A valid line goes first, so one bad line is enough to reject the whole layout, and
            // the message must quote the bad one.
            parseFormPrintMapping(QStringLiteral("1,1,1,a,1,1,1,1\n") + c.text);
            ADD_FAILURE() << "accepted " << c.text.toStdString();
        } catch (const AppError &e) {
            EXPECT_EQ(e.message(), c.message) << e.message().toStdString();
        }
    }
}

TEST(FormPrintMapping, TableNamesInQuotesBracketsAndCaseFindTheSameTable)
{
    for (const QString &name : {QStringLiteral("(1000)"), QStringLiteral("\"(1000)\""), QStringLiteral("'[1000]'"),
                                QStringLiteral("\u201C 1000 \u201D"), QStringLiteral("\u2018((1000))\u2019"),
                                QStringLiteral(" [ (1000) ] ")}) {
        // Layers of quotes, brackets and spaces are peeled off until the bare name is left, in
        // whatever order they are nested.
        EXPECT_EQ(normalizeFormPrintTableName(name), QStringLiteral("1000")) << name.toStdString();
    }
    EXPECT_EQ(normalizeFormPrintTableName(QStringLiteral("\"т2a\"")), QStringLiteral("Т2A"));
    // The keys go from the most literal to the most reduced: trimmed, without quotes, bare, and
    // bare in parentheses. The repeated (1000) is not removed.
    EXPECT_EQ(formPrintTableNameLookupKeys(QStringLiteral(" \"(1000)\" ")),
              (QStringList{QStringLiteral("\"(1000)\""), QStringLiteral("(1000)"), QStringLiteral("1000"),
                           QStringLiteral("(1000)")}));
    EXPECT_TRUE(formPrintTableNameLookupKeys(QStringLiteral("  ")).isEmpty());

    const QList<FormPrintTableMeta> tables{{7, QStringLiteral("(1000)"), 0, false}};
    const QMap<qint64, QList<FormPrintCellRecord>> cells{{7, {{1, 1, 5.0}}}};
    for (const QString &mtn : {QStringLiteral("'1000'"), QStringLiteral("[1000]"), QStringLiteral("\u201D(1000)\u201C")}) {
        // The block is the single model position 0,0. With no title rows that is stored row 1,
        // column 1, where the 5 lies.
        const auto fills = buildDraftFormPrintFills(cells, {line(1, 1, 1, mtn, 0, 0, 0, 0)}, tables);
        ASSERT_EQ(fills.size(), 1) << mtn.toStdString();
        EXPECT_EQ(fills[0], (FormPrintWordFill{1, 1, 1, QStringLiteral("5")}));
    }
}

TEST(FormPrintMapping, FigureTextsByTableKind)
{
    // With the flag set a figure gets two decimals and a decimal comma, otherwise it is rounded to
    // a whole number with halves going away from zero. -2.675 gives -2,67 because the nearest
    // double lies slightly closer to zero than the decimal. Large figures get neither an exponent
    // nor grouping.
    const struct {
        double value;
        bool floatType;
        const char *text;
    } cases[] = {
        {1234.5, true, "1234,50"}, {1234.5, false, "1235"}, {0.5, false, "1"},   {-0.5, false, "-1"},
        {1e-13, false, "0"},       {1e-13, true, "0,00"},   {-2.675, true, "-2,67"}, {1e7, false, "10000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formPrintValueText(c.value, c.floatType), QString::fromUtf8(c.text)) << c.value;
}

TEST(FormPrintMapping, DraftFillsShiftRowsByTitleRowsAndSkipWhatLiesOutside)
{
    // Title rows 2: model row 1 is stored row 4; model column 3 is stored column 4.
    const QList<FormPrintTableMeta> tables{{1, QStringLiteral("(1000)"), 2, false}};
    // The block takes model rows 1 to 2 and columns 3 to 4, which are stored rows 4 to 5 and
    // columns 4 to 5. Row 3 is still title, row 6 and column 9 lie past the end, and of the two
    // figures for 4,4 the first one counts. Stored 5,5 has no figure and so gets no fill.
    const QMap<qint64, QList<FormPrintCellRecord>> cells{
        {1, {{3, 4, 99}, {4, 4, 10}, {4, 4, 11}, {4, 5, 3}, {5, 4, 6}, {6, 4, 4}, {5, 9, 8}}}};
    const auto fills = buildDraftFormPrintFills(cells, {line(1, 2, 2, QStringLiteral("(1000)"), 3, 1, 4, 2)}, tables);
    const QList<FormPrintWordFill> expected{
        {1, 2, 2, QStringLiteral("10")}, {1, 2, 3, QStringLiteral("3")}, {1, 3, 2, QStringLiteral("6")}};
    EXPECT_EQ(fills, expected);

    // A Word start row of 0 drops the block's first row.
    const auto shifted =
        buildDraftFormPrintFills(cells, {line(1, 2, 0, QStringLiteral("(1000)"), 3, 1, 4, 2)}, tables);
    // Model row 1 would go to Word row 0 and is dropped; row 2 moves to Word row 1 and brings its
    // 6 along.
    EXPECT_EQ(shifted, (QList<FormPrintWordFill>{{1, 1, 2, QStringLiteral("6")}}));
    EXPECT_TRUE(buildDraftFormPrintFills(cells, {line(1, 1, 1, QStringLiteral("9999"), 0, 0, 9, 9)}, tables).isEmpty());
}

namespace {

// One table «T» of 2 title rows and a grid wide and tall enough for the cases.
const QList<FormPrintTableMeta> kDebugTables{{7, QStringLiteral("T"), 2, false}};
// The 12 rows include the 2 title rows, which leaves 10 rows that labels can reach.
const QHash<qint64, FormPrintTableExtent> kDebugExtents{{7, {2, 12, 10}}};

QList<FormPrintWordFill> debugFills(const QList<FormPrintMappingLine> &lines)
{
    return buildDebugFormPrintFills(lines, kDebugTables, kDebugExtents);
}

} // namespace

TEST(FormPrintMapping, DebugLabelsCoverTheBorderAndACheckerboard)
{
    // A block of 3 by 3 has 8 border cells and 1 inner one, so all 9 are labelled. At 4 by 4 the
    // border has 12, and 2 of the 4 inner cells are added.
    const struct {
        int last;
        int count;
    } cases[] = {{1, 1}, {3, 9}, {4, 14}};
    for (const auto &c : cases)
        EXPECT_EQ(debugFills({line(1, 1, 1, QStringLiteral("T"), 1, 1, c.last, c.last)}).size(), c.count) << c.last;
    const auto four = debugFills({line(2, 1, 1, QStringLiteral("\"T\""), 1, 1, 4, 4)});
    QSet<QString> inner;
    for (const auto &f : four)
        if (f.r > 1 && f.r < 4 && f.c > 1 && f.c < 4)
            inner.insert(QStringLiteral("%1,%2").arg(f.r).arg(f.c));
    EXPECT_EQ(inner, (QSet<QString>{QStringLiteral("2,2"), QStringLiteral("3,3")}));
    // The label shows the table name as the layout writes it, quotes included, then the Word table
    // number, row and column.
    EXPECT_EQ(four[0].v, QStringLiteral("\"T\"(2) стр:1 гр:1"));
    // Two rows starting at Word row 0: the first is dropped as in the draft, and one label
    // remains.
    EXPECT_EQ(debugFills({line(1, 1, 0, QStringLiteral("T"), 1, 1, 1, 2)}).size(), 1);
}

// A mapping line over 10,000 × 10,000 positions used to build ~50 million
// labels: the block is cut to the table's grid (10 data rows below the 2
// title rows, 10 columns), and a table the form lacks gets none.
TEST(FormPrintMapping, DebugLabelsStayWithinTheTable)
{
    // The cut comes before the border is worked out, so the huge block gives the same 68 labels as
    // an exact 10 by 10 one: 36 on the border and half of the 64 inside. A block starting at 9,9
    // keeps rows and columns 9 to 10, and one starting at 11,11 keeps nothing.
    const struct {
        FormPrintMappingLine line;
        qsizetype count;
        int maxRow, maxColumn;
    } cases[] = {
        {line(1, 1, 1, QStringLiteral("T"), 1, 1, 10000, 10000), 10 * 10 - (8 * 8) / 2, 10, 10},
        {line(1, 1, 1, QStringLiteral("T"), 1, 1, 10, 10), 10 * 10 - (8 * 8) / 2, 10, 10},
        {line(1, 1, 1, QStringLiteral("T"), 1, 1, 3, 3), 9, 3, 3},
        {line(1, 1, 1, QStringLiteral("T"), 9, 9, 2000000, 2000000), 4, 2, 2},
        {line(1, 1, 1, QStringLiteral("T"), 11, 11, 20, 20), 0, 0, 0},
        {line(1, 1, 1, QStringLiteral("Нет такой"), 1, 1, 10000, 10000), 0, 0, 0},
    };
    for (const auto &c : cases) {
        const auto fills = debugFills({c.line});
        EXPECT_EQ(fills.size(), c.count) << c.line.mec;
        // Stays 0 when there are no fills, which is what the empty cases expect.
        int maxRow = 0, maxColumn = 0;
        for (const auto &f : fills) {
            maxRow = std::max(maxRow, f.r);
            maxColumn = std::max(maxColumn, f.c);
        }
        EXPECT_EQ(maxRow, c.maxRow) << c.line.mec;
        EXPECT_EQ(maxColumn, c.maxColumn) << c.line.mec;
    }
    // The table is known by name but has no extent, and without one no label is made.
    EXPECT_TRUE(buildDebugFormPrintFills({line(1, 1, 1, QStringLiteral("T"), 1, 1, 5, 5)}, kDebugTables, {}).isEmpty());
}
