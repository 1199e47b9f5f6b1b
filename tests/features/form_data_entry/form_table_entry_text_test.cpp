// The fill screen's reading of typed figures, its status lines, notices and
// the violations window's heading and file stem.
#include "features/form_data_entry/domain/form_table_control_errors_panel_caption.h"
#include "features/form_data_entry/domain/form_table_control_violation_steps.h"
#include "features/form_data_entry/domain/form_table_entry_number.h"

#include <gtest/gtest.h>

namespace steps = form_table_control_violation_steps;

namespace {

// Feeds fixed inputs to the text rules of the fill screen and compares the exact answers, with no
// store or window involved. Typed figures run through a table of cases in which an empty expected
// value means that the text must be refused. The stepping and notice checks build short violation
// lists with line(), and the caption checks fill a heading struct by hand. Texts are compared
// character by character, so a changed space or dash in a status line fails a test.
struct NumberCase {
    const char16_t *text;
    std::optional<double> expected;
};

class EntryNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(EntryNumberTest, ReadsOneWay)
{
    const NumberCase c = GetParam();
    const auto got = FormTableEntryNumber::parse(QString::fromUtf16(c.text));
    // A mismatch has to end the body here, because the next comparison dereferences the expected
    // value, which is empty for refused texts.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << QString::fromUtf16(c.text).toStdString();
    if (got) {
        EXPECT_DOUBLE_EQ(*got, *c.expected);
    }
}

// Comma and point both serve as the decimal mark, and no-break, thin and figure spaces are dropped
// like plain ones, so "1 234,5" reads as 1234.5. Blank text is the figure 0, while text that is no
// number gives no value at all. 1e999 is written like a number but overflows a double, so it is
// refused as well.
INSTANTIATE_TEST_SUITE_P(
    Texts, EntryNumberTest,
    ::testing::Values(NumberCase{u"1 234,5", 1234.5}, NumberCase{u"1\u00A0234,5", 1234.5},
                      NumberCase{u"1\u202F234.5", 1234.5}, NumberCase{u"\u2009 12 \u2007", 12.0},
                      NumberCase{u"", 0.0}, NumberCase{u"   ", 0.0}, NumberCase{u"-0,25", -0.25},
                      NumberCase{u"+7", 7.0}, NumberCase{u"1e3", 1000.0}, NumberCase{u",5", 0.5},
                      // Not figures: never stored as 0.
                      NumberCase{u"abc", std::nullopt}, NumberCase{u"10%", std::nullopt},
                      NumberCase{u"1,2,3", std::nullopt}, NumberCase{u"inf", std::nullopt},
                      NumberCase{u"nan", std::nullopt}, NumberCase{u"0x10", std::nullopt},
                      NumberCase{u"=1+2", std::nullopt}, NumberCase{u"1e999", std::nullopt}));

TEST(EntryNumber, ZeroAndSameWithinTheEpsilon)
{
    // The bound is exclusive: 1e-13 counts as zero, 1e-12 itself no longer does.
    EXPECT_TRUE(FormTableEntryNumber::isZero(1e-13));
    EXPECT_FALSE(FormTableEntryNumber::isZero(1e-12));
    // What counts is the difference of the two figures: 5e-13 is still the same, 2e-12 is not.
    EXPECT_TRUE(FormTableEntryNumber::same(5.0, 5.0 + 5e-13));
    EXPECT_FALSE(FormTableEntryNumber::same(5.0, 5.0 + 2e-12));
}

// Builds a data line, as opposed to a section header; fields not passed here keep the defaults of
// the struct.
FormTableControlViolation line(qint64 id, const QString &cycle, const QString &comment, const QString &digits,
                               bool notComputed = false)
{
    FormTableControlViolation v;
    v.controlId = id;
    v.cycleLabel = cycle;
    v.comment = comment;
    v.digits = digits;
    v.notComputed = notComputed;
    return v;
}

TEST(ControlViolationSteps, DescriptionOfTheCurrentLine)
{
    QList<FormTableControlViolation> lines;
    for (int i = 0; i < 5; ++i)
        lines << line(i + 1, QStringLiteral("3"), QStringLiteral("Итог"), QStringLiteral("10 = 12"));
    // The index counts from 0 and the text from 1, so index 1 of five lines reads "2 / 5".
    EXPECT_EQ(steps::currentViolationDescription(lines, 1), QStringLiteral("Ошибка 2 / 5:  Итог  —  10 = 12 · 3"));
    // A comment of spaces counts as none and takes its dash with it; an empty cycle label takes
    // its dot.
    lines[1].comment = QStringLiteral("  ");
    lines[1].cycleLabel.clear();
    EXPECT_EQ(steps::currentViolationDescription(lines, 1), QStringLiteral("Ошибка 2 / 5:  10 = 12"));
    // An index past the end falls back to the last line, here 99 to 4, whose comment and cycle
    // label were left in place.
    EXPECT_EQ(steps::currentViolationDescription(lines, 99), QStringLiteral("Ошибка 5 / 5:  Итог  —  10 = 12 · 3"));
}

TEST(ControlViolationSteps, ResultNotices)
{
    EXPECT_EQ(steps::resultNotice({}), QStringLiteral("Ошибок контроля нет"));
    QList<FormTableControlViolation> lines{line(1, {}, {}, QStringLiteral("1 = 2")), line(2, {}, {}, QStringLiteral("1 = 2")),
                                           line(3, {}, {}, QStringLiteral("1 = 2"))};
    EXPECT_EQ(steps::resultNotice(lines), QStringLiteral("Обнаружены ошибки контроля: 3"));
    // One line that could not be computed switches the wording and leaves the violation count:
    // three lines give 2 violations and 1 not computed.
    lines[2].notComputed = true;
    EXPECT_EQ(steps::resultNotice(lines), QStringLiteral("Контроль: нарушений 2, не вычислено 1"));
}

TEST(ControlViolationSteps, KeepsTheSameControlAndCycleItemCurrent)
{
    // Control 2 stands here twice, so its id alone cannot find the line again; the cycle label has
    // to match too.
    const QList<FormTableControlViolation> old{line(1, QStringLiteral("1"), {}, {}), line(2, QStringLiteral("1"), {}, {}),
                                               line(2, QStringLiteral("2"), {}, {})};
    // The first line was repaired: the current (2, "2") moved up by one.
    const QList<FormTableControlViolation> fresh{line(2, QStringLiteral("1"), {}, {}), line(2, QStringLiteral("2"), {}, {})};
    EXPECT_EQ(steps::preservedIndex(fresh, old, 2), 1);
    // The current line itself was repaired: the old position, clamped.
    const QList<FormTableControlViolation> shorter{line(1, QStringLiteral("1"), {}, {})};
    EXPECT_EQ(steps::preservedIndex(shorter, old, 2), 0);
    // An empty list still answers 0, which is no valid position in it, so emptiness has to be
    // checked before a line is read.
    EXPECT_EQ(steps::preservedIndex({}, old, 2), 0);
}

TEST(ControlViolationSteps, StepsSkipSectionHeadersAndStopAtTheEnds)
{
    const QList<FormTableControlViolation> lines{FormTableControlViolation::sectionHeader(QStringLiteral("Ф11")),
                                                 line(1, {}, {}, {}),
                                                 FormTableControlViolation::sectionHeader(QStringLiteral("Ф12")),
                                                 line(2, {}, {}, {})};
    EXPECT_EQ(steps::firstDataIndex(lines), 1);
    // The step from 1 lands on the header at 2 and goes on in the same direction to the data line
    // at 3.
    EXPECT_EQ(steps::stepDataIndex(lines, 1, +1), 3);
    EXPECT_EQ(steps::stepDataIndex(lines, 3, +1), 3);
    // Before 1 there is only a header, so no data line is found and the index stays.
    EXPECT_EQ(steps::stepDataIndex(lines, 1, -1), 1);
}

// A step of 0 answers the current index, also on a section header (where it
// used to look at that header for ever), and on an empty list.
TEST(ControlViolationSteps, AStepOfZeroStaysPut)
{
    const QList<FormTableControlViolation> lines{FormTableControlViolation::sectionHeader(QStringLiteral("Ф11")),
                                                 line(1, {}, {}, {}),
                                                 FormTableControlViolation::sectionHeader(QStringLiteral("Ф12")),
                                                 line(2, {}, {}, {})};
    struct Case {
        QList<FormTableControlViolation> lines;
        int index, step, expected;
    };
    // Step 2 from index 0 meets the header at 2, then leaves the list, so the answer is the
    // starting 0. Step -1 from the header at 2 finds the data line at 1. An empty list gives the
    // index back as passed, even 2.
    const Case cases[] = {{lines, 0, 0, 0}, {lines, 1, 0, 1}, {lines, 2, 0, 2}, {lines, 3, 0, 3},
                          {{}, 0, 0, 0},    {{}, 2, 1, 2},    {lines, 0, 2, 0}, {lines, 2, -1, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(steps::stepDataIndex(c.lines, c.index, c.step), c.expected)
            << "index " << c.index << " step " << c.step << " of " << c.lines.size();
}

TEST(ControlErrorsCaption, Heading)
{
    FormTableControlErrorsPanelCaption caption;
    caption.year = 2024;
    // The outer spaces must not reach the heading, where the parts are joined with " - ".
    caption.storageTitle = QStringLiteral(" Основная база ");
    caption.reportLevelTitle = QStringLiteral("Годовой");
    caption.entityTitle = QStringLiteral("ЦРБ");
    caption.contextLabel = QStringLiteral("форма");
    EXPECT_EQ(caption.fullHeading(), QStringLiteral("2024 - Основная база - Годовой: ЦРБ - ошибки контроля: форма"));
    // Without an entity its colon goes too, and the level is followed directly by the next dash.
    caption.entityTitle.reset();
    EXPECT_EQ(caption.fullHeading(), QStringLiteral("2024 - Основная база - Годовой - ошибки контроля: форма"));
    // Unset parts leave no stray separators; the fixed words keep their colon and the space after
    // it.
    EXPECT_EQ(FormTableControlErrorsPanelCaption{}.fullHeading(), QStringLiteral("ошибки контроля: "));
}

TEST(ControlErrorsCaption, FileStems)
{
    EXPECT_EQ(FormTableControlErrorsPanelCaption::safeFileStemForExport(QStringLiteral("1000: Койки/места")),
              QStringLiteral("1000_ Койки_места"));
    // Each forbidden character becomes an underscore, and a stem with nothing else left in it is
    // replaced by a fixed word, as is a blank one.
    EXPECT_EQ(FormTableControlErrorsPanelCaption::safeFileStemForExport(QStringLiteral("::/**")), QStringLiteral("errors"));
    EXPECT_EQ(FormTableControlErrorsPanelCaption::safeFileStemForExport(QStringLiteral("  ")), QStringLiteral("errors"));
    EXPECT_EQ(FormTableControlErrorsPanelCaption::safeFileStemForExport(QString(100, u'я')).size(), 80);
}

} // namespace
