/*
 * Checks how the text of an edited control becomes a left side, a right side and a cycle in normal
 * form. The first test feeds shapeIntraTable ready-made references. The second shows that without
 * a known table, or for the other kinds, normalizeEditingFields returns just what
 * FormulaNormalizationService gives. The last runs typed text through both steps at once.
 */
#include "features/form_controls/domain/control_expression_normalizer.h"

#include <gtest/gtest.h>

TEST(ControlExpressionNormalizerTest, ShapesIntraTableResults)
{
    // A coordinate moves to the cycle when all references on both sides share it: ГР[3] in the
    // first case, СТР[5] in the second. In the fourth case ГР[3] and ГР[4] differ, so the cycle
    // stays empty.
    const struct {
        const char *left, *right, *cycl;
        NormalizedControlFields expected;
    } cases[] = {
        {"Ф11Т(1000)СТР[1]ГР[3]", "Ф11Т(1000)СТР[2]ГР[3]+Ф11Т(1000)СТР[3]ГР[3]", "",
         {"СТР[1]", "СТР[2]+СТР[3]", "ГР[3]"}},
        {"Ф11Т(1000)СТР[5]ГР[3]", "Ф11Т(1000)СТР[5]ГР[4]+Ф11Т(1000)СТР[5]ГР[5]", "",
         {"ГР[3]", "ГР[4]+ГР[5]", "СТР[5]"}},
        {"Ф11Т[1000]СТР[1]ГР[3..5]", "Ф11Т[1000]СТР[2]ГР[3..5]", "ГР[3..5]", {"СТР[1]", "СТР[2]", "ГР[3..5]"}},
        {"Ф11Т[2000]СТР[1]ГР[3]", "Ф11Т[1000]СТР[2]ГР[4]", "", {"Ф11Т[2000]СТР[1]ГР[3]", "СТР[2]ГР[4]", ""}},
        {"0", "Ф11Т[1000]СТР[2]ГР[4]", "", {"0", "СТР[2]ГР[4]", ""}},
    };
    ControlExpressionNormalizer normalizer;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.left);
        const NormalizedControlFields input{QString::fromUtf8(c.left), QString::fromUtf8(c.right),
                                            QString::fromUtf8(c.cycl)};
        // Prefixes go only where they name the control's own form and table. Т(1000) and Т[1000]
        // both match the (1000) passed here, while Ф11Т[2000] keeps its prefix.
        EXPECT_EQ(normalizer.shapeIntraTable(input, QStringLiteral("Ф11"), QStringLiteral("(1000)")), c.expected);
    }
}

TEST(ControlExpressionNormalizerTest, OtherKindsKeepTheNormalisationResult)
{
    const FormulaNormalizationService normalization;
    ControlExpressionNormalizer normalizer;
    const QString left = QStringLiteral("т(1000)стр1гр3");
    const QString right = QStringLiteral("т(2000) стр 1 гр 3");
    const struct {
        FormControlKind kind;
        FormulaControlType type;
        std::optional<QString> form, table;
    } cases[] = {
        {FormControlKind::intraTable, FormulaControlType::intraTable, QStringLiteral("Ф11"), std::nullopt},
        {FormControlKind::interTable, FormulaControlType::interTable, QStringLiteral("Ф11"), std::nullopt},
        {FormControlKind::interForm, FormulaControlType::interForm, std::nullopt, std::nullopt},
    };
    // The intra-table row has a form but no table, so there is no own table to shape against.
    for (const auto &c : cases) {
        const auto expected = normalization.normalizeControlTriple(c.type, QString(), c.form.value_or(QString()), left,
                                                                   right, c.table.value_or(QString()));
        EXPECT_EQ(normalizer.normalizeEditingFields(QString(), c.form, c.kind, left, right, c.table),
                  NormalizedControlFields::fromFormulaFields(expected));
    }
}

TEST(ControlExpressionNormalizerTest, TypedIntraTableControlComesBackWithoutPrefixes)
{
    ControlExpressionNormalizer normalizer;
    const NormalizedControlFields out =
        normalizer.normalizeEditingFields(QString(), QStringLiteral("Ф11"), FormControlKind::intraTable,
                                          QStringLiteral("стр1 гр3"), QStringLiteral("стр2гр3 + стр3гр3"),
                                          QStringLiteral("(1000)"));
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(out, (NormalizedControlFields{"СТР[1]", "СТР[2]+СТР[3]", "ГР[3]"}));
}
