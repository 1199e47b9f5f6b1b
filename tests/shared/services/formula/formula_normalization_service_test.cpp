/*
 * Checks how formula text is brought to one canonical spelling, from single markers and index
 * lists up to a whole control with two sides and a cycle. For a full control, missing context is
 * filled in, a list shared by both sides moves into the cycle, and plain sums are merged into
 * ranges. Inputs and expected texts mix Latin and Cyrillic letters that look alike, so retyping a
 * letter can change what a case tests.
 */
#include "shared/services/formula/formula_normalization_service.h"

#include "shared/services/formula/formula_test_print.h"

#include <gtest/gtest.h>

namespace {

TEST(FormulaNormalizationServiceTest, WritesTheCanonicalText)
{
    const FormulaNormalizationService n;
    // A blank between marker and digit keeps brackets away: "стр1" becomes "СТР[1]", but "СТР 1"
    // only loses its blank. Latin T before a parenthesis becomes the Cyrillic marker, while Latin
    // t is merely upper-cased.
    const std::pair<QString, QString> cases[] = {
        {"СТР 1", "СТР1"},
        {"стр1", "СТР[1]"},
        {"T(1000)", "Т[1000]"},
        {"t(1000)", "T(1000)"},
        {"ф11 т(1000) стр 1,2 гр3", "Ф11Т[1000]СТР1,2ГР[3]"},
        {"F11T[1000]СТР1", "Ф11Т[1000]СТР[1]"},
        {"  ", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(n.normalizeBasicCellFormulaSyntax(in), out) << in.toStdString();

    // Latin F turns Cyrillic only directly before a digit and T only before a bracket; lower case
    // is left alone.
    const std::pair<QString, QString> latin[] = {
        {"F+1", "F+1"}, {"F1", "Ф1"}, {"F", "F"}, {"F 1", "F 1"}, {"T[1]", "Т[1]"}, {"T1", "T1"}, {"f1", "f1"},
    };
    for (const auto &[in, out] : latin)
        EXPECT_EQ(n.normalizeLegacyLatinMarkers(in), out) << in.toStdString();
}

TEST(FormulaNormalizationServiceTest, CollapsesListsIntoSortedRanges)
{
    const FormulaNormalizationService n;
    // Numbers are expanded, sorted and freed of duplicates before neighbours join: "9..7,8" gives
    // 7,8,9 and so "7..9". A non-number is dropped beside numbers, but a list without numbers
    // stays as written, as does a range too long to expand.
    const std::pair<QString, QString> lists[] = {
        {"3,1,2,7", "1..3,7"}, {"9..7,8", "7..9"}, {"5,6", "5..6"}, {"x,y", "x,y"}, {"1,1,2", "1..2"},
        {"7", "7"},            {"", ""},           {"1..2000000000", "1..2000000000"}, {"4, x ,2", "2,4"},
    };
    for (const auto &[in, out] : lists)
        EXPECT_EQ(n.collapseExpandedIndexListToSpec(in), out) << in.toStdString();

    const std::pair<QString, QString> cycles[] = {
        {"стр[3,1,2]", "СТР[1..3]"}, {"СТР1,2", "СТР1,2"}, {"ГР[x]", "ГР[x]"}, {" гр[5,4] ", "ГР[4..5]"}, {"", ""},
    };
    for (const auto &[in, out] : cycles)
        EXPECT_EQ(n.collapseCycleField(in), out) << in.toStdString();

    EXPECT_EQ(n.collapseStrGrMarkersInExpression("Т[1]СТР[3,1,2]ГР[5,4]+СТР[9]ГР[x]"),
              QStringLiteral("Т[1]СТР[1..3]ГР[4..5]+СТР[9]ГР[x]"));
    EXPECT_EQ(n.collapseStrGrMarkersInExpression("СТР[2,1]ГР[3"), QStringLiteral("СТР[1..2]ГР[3"));
}

TEST(FormulaNormalizationServiceTest, NormalisesControlTriples)
{
    const FormulaNormalizationService n;
    struct Case {
        FormulaControlType type;
        QString cycle;
        QString form;
        QString left;
        QString right;
        QString table;
        NormalizedFormulaFields result;
    };
    // In the first case both sides name rows 1 to 3 in different spellings, so the rows leave the
    // sides and become the cycle. A cycle already given must name the same rows for that:
    // "СТР[2,1]" matches "СТР[1..2]".
    const Case cases[] = {
        {FormulaControlType::interTable, "", "Ф11", "Т[1000]СТР[1..3]", "Т[2000]СТР1,2,3", "",
         {"Ф11Т[1000]", "Ф11Т[2000]", "СТР[1..3]"}},
        {FormulaControlType::intraTable, "СТР1..5", "Ф11", "ГР3", "ГР4", "(1000)",
         {"Ф11Т(1000)ГР[3]", "Ф11Т(1000)ГР[4]", "СТР[1..5]"}},
        // A common row list that disagrees with the cycle stays on the sides.
        {FormulaControlType::interTable, "СТР[7]", "Ф11", "Т[1]СТР[1]", "Т[2]СТР[1]", "",
         {"Ф11Т[1]СТР[1]", "Ф11Т[2]СТР[1]", "СТР[7]"}},
        {FormulaControlType::interTable, "СТР[2,1]", "Ф11", "Т[1]СТР[1..2]", "Т[2]СТР[1,2]", "",
         {"Ф11Т[1]", "Ф11Т[2]", "СТР[1..2]"}},
        {FormulaControlType::interForm, "", "", "Ф11Т[1]ГР[3]+Ф11Т[1]ГР[4]-Ф11Т[1]ГР[5]", "0", "",
         {"Ф11Т[1]ГР[3..4]-Ф11Т[1]ГР[5]", "0", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(n.normalizeControlTriple(c.type, c.cycle, c.form, c.left, c.right, c.table), c.result)
            << c.left.toStdString();
}

TEST(FormulaNormalizationServiceTest, MergesOnlyPlainSumsOfOneAxis)
{
    const FormulaNormalizationService n;
    // Merging must not change the value. "ГР[3]+ГР[4]*2" with 10 and 5 is 20, but a merged range
    // times 2 would be 30; "ГР[3]+ГР[3]" counts column 3 twice, which a range cannot.
    const std::pair<QString, QString> cases[] = {
        {"Ф11Т[1000]СТР[1]ГР[3]+Ф11Т[1000]СТР[1]ГР[4]", "Ф11Т[1000]СТР[1]ГР[3..4]"},
        {"ГР[3]-ГР[4]+ГР[5]", "ГР[3]-ГР[4]+ГР[5]"},
        {"ГР[3]+ГР[4]*2", "ГР[3]+ГР[4]*2"},
        {"ГР[3]+ГР[3]", "ГР[3]+ГР[3]"},
        {"ГР[3]+ГР[4]-ГР[5]", "ГР[3..4]-ГР[5]"},
        {"СТР[1]+СТР[2]+ГР[3]", "СТР[1]+СТР[2]+ГР[3]"},
        {"Т[1]ГР[3]+Т[2]ГР[4]", "Т[1]ГР[3]+Т[2]ГР[4]"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(n.normalizeControlTriple(FormulaControlType::interForm, "", "", in, "0", "").left, out)
            << in.toStdString();
}

TEST(FormulaNormalizationServiceTest, StripsTheNoteOfAnIndicatorFormula)
{
    EXPECT_EQ(stripFormulaNote(QStringLiteral(" СТР1ГР3 ; итог")), QStringLiteral("СТР1ГР3"));
    EXPECT_EQ(stripFormulaNote(QStringLiteral(" СТР1ГР3 ")), QStringLiteral("СТР1ГР3"));
    // QString treats null and empty as equal, so this asks for no text rather than for a null
    // string.
    EXPECT_EQ(stripFormulaNote(std::nullopt), QString());
    EXPECT_EQ(stripFormulaNote(QStringLiteral("  ")), QString());
}

} // namespace
