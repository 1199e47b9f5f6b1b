/*
 * Runs tables through two helpers: one turns any text into a lower-case ASCII file name stem, the
 * other orders records by sort value and then by id.
 */
#include "core/utils/file_name_stem.h"
#include "core/utils/record_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(TransliterateForFileName, CaseTable)
{
    // Spaces, dots and hyphens become underscores, runs collapse to one and the ends are trimmed,
    // so `a - _ . b` gives `a_b`. Other characters without a mapping vanish, as the slash does in
    // `chsh`. When nothing is left, as with a lone hard sign, the stem is `db`.
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("Щука-ёж"), QStringLiteral("schuka_yozh")},
        {QStringLiteral("  Отчёт 2024.xlsx  "), QStringLiteral("otchyot_2024_xlsx")},
        {QStringLiteral("__"), QStringLiteral("db")},
        {QStringLiteral("Ъ"), QStringLiteral("db")},
        {QString(), QStringLiteral("db")},
        {QStringLiteral("main"), QStringLiteral("main")},
        {QStringLiteral("Подъезд"), QStringLiteral("podezd")},
        {QStringLiteral("ЦЕНТР Ч/Ш"), QStringLiteral("tsentr_chsh")},
        {QStringLiteral("a - _ . b"), QStringLiteral("a_b")},
        // Dropped characters do not split a run of underscores.
        {QStringLiteral("a_!_b"), QStringLiteral("a_b")},
        {QStringLiteral("_x_"), QStringLiteral("x")},
        {QStringLiteral("Éa№1"), QStringLiteral("a1")},
        {QStringLiteral("ЭЮЯЫЙ"), QStringLiteral("eyuyayy")},
        {QStringLiteral("\t12\n"), QStringLiteral("12")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(transliterateForFileName(c.input), c.expected) << c.input.toStdString();
}

TEST(CompareBySortThenId, OrdersBySortThenId)
{
    // The sort value decides first, so (1, 9) precedes (2, 1) despite its larger id.
    EXPECT_LT(compareBySortThenId(1, 9, 2, 1), 0);
    EXPECT_GT(compareBySortThenId(3, 1, 2, 9), 0);
    EXPECT_LT(compareBySortThenId(5, 1, 5, 2), 0);
    EXPECT_GT(compareBySortThenId(5, 3, 5, 2), 0);
    EXPECT_EQ(compareBySortThenId(5, 3, 5, 3), 0);
    // Extremes that a subtraction would overflow.
    EXPECT_LT(compareBySortThenId(std::numeric_limits<qint64>::min(), 0, std::numeric_limits<qint64>::max(), 0), 0);

    struct Form {
        qint64 sort;
        qint64 id;
    };
    std::vector<Form> forms = {{2, 7}, {1, 5}, {2, 3}, {1, 9}};
    // The strict `< 0` matters: `std::sort` requires that equal elements do not precede each
    // other.
    std::sort(forms.begin(), forms.end(), [](const Form &a, const Form &b) {
        return compareBySortThenId(a.sort, a.id, b.sort, b.id) < 0;
    });
    std::vector<qint64> ids;
    for (const auto &f : forms)
        ids.push_back(f.id);
    // Sort value 1 holds ids 5 and 9, and sort value 2 holds 3 and 7.
    EXPECT_EQ(ids, (std::vector<qint64>{5, 9, 3, 7}));
}
