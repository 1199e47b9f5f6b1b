#include "shared/services/formula/formula_axis_remapper.h"

#include "shared/services/formula/formula_decode_invariant_checker.h"
#include "shared/services/formula/formula_test_print.h"

#include <gtest/gtest.h>

#include <limits>

// Readable results in failure messages.
void PrintTo(const FormulaAxisRemapResult &r, std::ostream *os)
{
    *os << '"' << r.text.toStdString() << "\" deleted " << r.touchedDeleted << " touched";
    for (const int n : r.touchedNumbers)
        *os << ' ' << n;
}

namespace {

using Op = FormulaAxisMutationOp;
using Axis = FormulaAxisKind;

// One field, one edit and what the remapper makes of it.
struct RemapCase {
    QString text;
    Axis axis;
    Op op;
    qint64 pivot;
    int count;
    int delta;
    FormulaAxisRemapResult result;
};

FormulaAxisRemapRequest request(const QString &text, Axis axis, Op op, qint64 pivot, int count, int delta = 0)
{
    FormulaAxisRemapRequest r;
    r.text = text;
    r.axis = axis;
    r.op = op;
    r.pivot = pivot;
    r.count = count;
    r.moveDelta = delta;
    r.formName = QStringLiteral("Ф11");
    r.tableName = QStringLiteral("(1000)");
    return r;
}

TEST(FormulaAxisRemapperTest, RenumbersOperandsOfTheEditedTable)
{
    const RemapCase cases[] = {
        {"Ф11Т[1000]СТР[4,5,9]ГР3", Axis::row, Op::insert, 5, 2, 0, {"Ф11Т[1000]СТР[4,7,11]ГР[3]", false, {5, 9}}},
        {"Ф11Т[1000]СТР[4..6]ГР[3]", Axis::row, Op::remove, 5, 1, 0, {"Ф11Т[1000]СТР[4..5]ГР[3]", true, {5, 6}}},
        {"Ф11Т[1000]СТР[4,6,8]ГР[3]", Axis::row, Op::remove, 5, 3, 0, {"Ф11Т[1000]СТР[4..5]ГР[3]", true, {6, 8}}},
        {"Ф11Т[1000]СТР[5]ГР[3]", Axis::row, Op::remove, 5, 1, 0, {"Ф11Т[1000]ГР[3]", true, {5}}},
        // A move inside a list only permutes its numbers: the operand means
        // what it meant and comes back exactly as stored, with nothing touched.
        {"Ф11Т[1000]СТР[1..6]ГР[3]", Axis::row, Op::move, 2, 0, 3, {"Ф11Т[1000]СТР[1..6]ГР[3]", false, {}}},
        {"Ф11Т[1000]СТР[2..6]ГР3", Axis::row, Op::move, 2, 0, 3, {"Ф11Т[1000]СТР[2..6]ГР3", false, {}}},
        {"Ф11Т[1000]СТР[2..6]ГР3+Ф11Т[1000]СТР2ГР3", Axis::row, Op::move, 2, 0, 3,
         {"Ф11Т[1000]СТР[2..6]ГР[3]+Ф11Т[1000]СТР[5]ГР[3]", false, {2}}},
        {"Ф11Т[1000]СТР[2]ГР[3]", Axis::row, Op::move, 2, 0, 3, {"Ф11Т[1000]СТР[5]ГР[3]", false, {2}}},
        {"Ф11Т[1000]СТР[3,4,5]ГР[3]", Axis::row, Op::move, 2, 0, 3, {"Ф11Т[1000]СТР[2..4]ГР[3]", false, {3, 4, 5}}},
        {"Ф11Т[1000]СТР[2,3,4]ГР[3]", Axis::row, Op::move, 5, 0, -3, {"Ф11Т[1000]СТР[3..5]ГР[3]", false, {2, 3, 4}}},
        {"Ф11Т(1000)СТР1ГР4 + Ф11Т[1000]СТР2ГР[5]", Axis::col, Op::insert, 5, 1, 0,
         {"Ф11Т[1000]СТР[1]ГР[4] + Ф11Т[1000]СТР[2]ГР[6]", false, {5}}},
        // Operands of another table or form stay.
        {"Ф11Т[2000]СТР[5]ГР[3]+Ф12Т[1000]СТР[5]ГР[3]-Ф11Т[1000]СТР[5]ГР[3]", Axis::row, Op::insert, 1, 1, 0,
         {"Ф11Т[2000]СТР[5]ГР[3]+Ф12Т[1000]СТР[5]ГР[3]-Ф11Т[1000]СТР[6]ГР[3]", false, {5}}},
        {"11Т[1000]СТР[5]", Axis::row, Op::insert, 1, 1, 0, {"11Т[1000]СТР[6]", false, {5}}},
        // Inside a group each operand answers for its own table.
        {"(Т[1000]СТР1+Т[2000]СТР1)ГР3", Axis::row, Op::insert, 1, 1, 0, {"(Т[1000]СТР[2]+Т[2000]СТР[1])ГР[3]", false, {1}}},
        {"(Т[2000]СТР1+Т[1000]СТР1)ГР3", Axis::col, Op::insert, 1, 1, 0, {"(Т[2000]СТР1+Т[1000]СТР1)ГР3", false, {}}},
        // Operands without form and table and no defaults are never touched.
        {"СТР[5]ГР[3]", Axis::row, Op::insert, 1, 1, 0, {"СТР[5]ГР[3]", false, {}}},
        // Nothing to change: byte-identical, not normalised.
        {"ф11т(1000)стр 1 гр3", Axis::row, Op::insert, 5, 2, 0, {"ф11т(1000)стр 1 гр3", false, {}}},
        {"Ф11Т[1000]СТР[4]", Axis::col, Op::insert, 1, 2, 0, {"Ф11Т[1000]СТР[4]", false, {}}},
        // Outside the limits of a request.
        {"Ф11Т[1000]СТР[4]", Axis::row, Op::insert, 0, 2, 0, {"Ф11Т[1000]СТР[4]", false, {}}},
        {"Ф11Т[1000]СТР[4]", Axis::row, Op::move, 4, 0, 0, {"Ф11Т[1000]СТР[4]", false, {}}},
        {"Ф11Т[1000]СТР[4]", Axis::row, Op::remove, 4, 0, 0, {"Ф11Т[1000]СТР[4]", false, {}}},
        {"  ", Axis::row, Op::insert, 4, 1, 0, {"  ", false, {}}},
    };
    const FormulaAxisRemapper remapper;
    for (const auto &c : cases)
        EXPECT_EQ(remapper.remap(request(c.text, c.axis, c.op, c.pivot, c.count, c.delta)), c.result)
            << c.text.toStdString();
}

// A number that an edit would carry past the largest int, or one already
// past it, stays as written; so does everything under a move whose target
// lies past it. Nothing wraps round to a negative or a smaller number.
TEST(FormulaAxisRemapperTest, NumbersNeverPassTheLargestInt)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    const RemapCase cases[] = {
        // Insert: the last number that still fits moves, the first that
        // does not stays, and the others of its list follow.
        {"Ф11Т[1000]СТР2147483647ГР3", Axis::row, Op::insert, 1, 19, 0, {"Ф11Т[1000]СТР2147483647ГР3", false, {}}},
        {"Ф11Т[1000]СТР2147483628ГР3", Axis::row, Op::insert, 1, 19, 0,
         {"Ф11Т[1000]СТР[2147483647]ГР[3]", false, {2147483628}}},
        {"Ф11Т[1000]СТР2147483629ГР3", Axis::row, Op::insert, 1, 19, 0, {"Ф11Т[1000]СТР2147483629ГР3", false, {}}},
        {"Ф11Т[1000]СТР[5,2147483647]ГР[3]", Axis::row, Op::insert, 1, 1, 0,
         {"Ф11Т[1000]СТР[6,2147483647]ГР[3]", false, {5}}},
        {"Ф11Т[1000]СТР[1,2147483647]", Axis::row, Op::insert, kMax, kMax, 0, {"Ф11Т[1000]СТР[1,2147483647]", false, {}}},
        {"Ф11Т[1000]СТР[1]ГР2147483647", Axis::col, Op::insert, 1, 1, 0, {"Ф11Т[1000]СТР[1]ГР2147483647", false, {}}},
        {"Ф11Т[1000]СТР[1]ГР2147483646", Axis::col, Op::insert, 1, 1, 0,
         {"Ф11Т[1000]СТР[1]ГР[2147483647]", false, {2147483646}}},
        // A number past the int range stays in a list that changes.
        {"Ф11Т[1000]СТР[5,3000000000]", Axis::row, Op::insert, 1, 1, 0, {"Ф11Т[1000]СТР[6,3000000000]", false, {5}}},
        {"Ф11Т[1000]СТР[5,3000000000]", Axis::row, Op::remove, 1, 1, 0, {"Ф11Т[1000]СТР[4,3000000000]", false, {5}}},
        // Delete: the rows deleted may reach the largest int.
        {"Ф11Т[1000]СТР[4,2147483647]ГР[3]", Axis::row, Op::remove, kMax, 2, 0,
         {"Ф11Т[1000]СТР[4]ГР[3]", true, {2147483647}}},
        {"Ф11Т[1000]СТР[2147483646,2147483647]", Axis::row, Op::remove, 2147483646, 1, 0,
         {"Ф11Т[1000]СТР[2147483646]", true, {2147483646, 2147483647}}},
        {"Ф11Т[1000]СТР[1,2147483647]ГР[3]", Axis::row, Op::remove, 1, kMax, 0,
         {"Ф11Т[1000]ГР[3]", true, {1, 2147483647}}},
        // Move: to the largest int, and one place past it.
        {"Ф11Т[1000]СТР[2147483640]", Axis::row, Op::move, 2147483640, 0, 7, {"Ф11Т[1000]СТР[2147483647]", false, {2147483640}}},
        {"Ф11Т[1000]СТР[2147483647]", Axis::row, Op::move, 2147483640, 0, 7, {"Ф11Т[1000]СТР[2147483646]", false, {2147483647}}},
        {"Ф11Т[1000]СТР[2147483640]", Axis::row, Op::move, 2147483640, 0, 8, {"Ф11Т[1000]СТР[2147483640]", false, {}}},
        {"Ф11Т[1000]СТР[2147483647]", Axis::row, Op::move, 2147483640, 0, 8, {"Ф11Т[1000]СТР[2147483647]", false, {}}},
        {"Ф11Т[1000]ГР[1]", Axis::col, Op::move, 1, 0, kMax, {"Ф11Т[1000]ГР[1]", false, {}}},
        {"Ф11Т[1000]ГР[1]", Axis::col, Op::move, 1, 0, kMax - 1, {"Ф11Т[1000]ГР[2147483647]", false, {1}}},
        {"Ф11Т[1000]СТР[2147483647]", Axis::row, Op::move, kMax, 0, -(kMax - 1), {"Ф11Т[1000]СТР[1]", false, {2147483647}}},
        {"Ф11Т[1000]СТР[1]", Axis::row, Op::move, kMax, 0, -(kMax - 1), {"Ф11Т[1000]СТР[2]", false, {1}}},
        // An edit past the largest int touches no number a formula holds:
        // the pivot is never narrowed to another row.
        {"Ф11Т[1000]СТР[1]", Axis::row, Op::insert, 4294967297LL, 5, 0, {"Ф11Т[1000]СТР[1]", false, {}}},
        {"Ф11Т[1000]СТР[1]", Axis::row, Op::remove, 4294967297LL, 1, 0, {"Ф11Т[1000]СТР[1]", false, {}}},
        {"Ф11Т[1000]ГР[2147483647]", Axis::col, Op::remove, 2147483648LL, 1, 0, {"Ф11Т[1000]ГР[2147483647]", false, {}}},
    };
    const FormulaAxisRemapper remapper;
    for (const auto &c : cases)
        EXPECT_EQ(remapper.remap(request(c.text, c.axis, c.op, c.pivot, c.count, c.delta)), c.result)
            << c.text.toStdString() << " pivot " << c.pivot << " count " << c.count << " delta " << c.delta;

    // A cycle field keeps the same bounds.
    const std::pair<QString, FormulaAxisRemapResult> cycles[] = {
        {"СТР[2147483647]", {"СТР[2147483647]", false, {}}},
        {"СТР[2147483646]", {"СТР[2147483647]", false, {2147483646}}},
    };
    for (const auto &[text, result] : cycles) {
        auto r = request(text, Axis::row, Op::insert, 1, 1);
        r.isCycleField = true;
        EXPECT_EQ(remapper.remap(r), result) << text.toStdString();
    }
}

TEST(FormulaAxisRemapperTest, OperandsWithoutTheirOwnTableTakeTheDefaults)
{
    const FormulaAxisRemapper remapper;
    auto r = request("СТР[5]ГР[3]+Т[2000]СТР[5]ГР[3]", Axis::row, Op::insert, 1, 1);
    r.defaultFormName = QStringLiteral("Ф11");
    r.defaultTableName = QStringLiteral("1000");
    EXPECT_EQ(remapper.remap(r).text, QStringLiteral("СТР[6]ГР[3]+Т[2000]СТР[5]ГР[3]"));
    r.defaultFormName = QStringLiteral("Ф12");
    EXPECT_EQ(remapper.remap(r).text, r.text);
    r.defaultFormName.reset();
    EXPECT_EQ(remapper.remap(r).text, QStringLiteral("СТР[6]ГР[3]+Т[2000]СТР[5]ГР[3]"));
}

TEST(FormulaAxisRemapperTest, RemapsCycleFields)
{
    const FormulaAxisRemapper remapper;
    auto r = request("ГР[3..5]", Axis::col, Op::insert, 4, 1);
    r.isCycleField = true;
    r.defaultFormName = QStringLiteral("Ф11");
    r.defaultTableName = QStringLiteral("(1000)");
    EXPECT_EQ(remapper.remap(r), (FormulaAxisRemapResult{"ГР[3,5..6]", false, {4, 5}}));

    r.axis = Axis::row;
    EXPECT_EQ(remapper.remap(r), (FormulaAxisRemapResult{"ГР[3..5]", false, {}}));

    auto del = request("стр5", Axis::row, Op::remove, 5, 1);
    del.isCycleField = true;
    EXPECT_EQ(remapper.remap(del), (FormulaAxisRemapResult{"", true, {5}}));

    auto other = request("СТР[1..3]", Axis::row, Op::insert, 1, 1);
    other.isCycleField = true;
    other.defaultTableName = QStringLiteral("(2000)");
    EXPECT_EQ(remapper.remap(other).text, QStringLiteral("СТР[1..3]"));

    // A control over other tables keeps its cycle; one naming the edited table follows.
    auto interForm = request("СТР[1..3]", Axis::row, Op::insert, 1, 1);
    interForm.isCycleField = true;
    interForm.controlExpressions = {"Ф11Т[2000]ГР[3]", "Ф12Т[1000]ГР[3]"};
    EXPECT_EQ(remapper.remap(interForm).text, QStringLiteral("СТР[1..3]"));
    interForm.controlExpressions = {"Ф11Т[2000]ГР[3]", "Ф11Т(1000)ГР[3]+5"};
    EXPECT_EQ(remapper.remap(interForm).text, QStringLiteral("СТР[2..4]"));
}

TEST(FormulaDecodeInvariantCheckerTest, ComparesDecodesWithoutNumbers)
{
    const FormulaDecodeInvariantChecker checker;
    const QString before = "Форма: Ф11\nТаблица: (1000)\nСтроки:\n  стр.12 Раздел 1 -> Всего -> 12";
    const QString moved = "Форма: Ф11\nТаблица: (1000)\nСтроки:\n  стр.14 Раздел 1 -> Всего -> 14";
    const QString retitled = "Форма: Ф11\nТаблица: (1000)\nСтроки:\n  стр.12 Раздел 1 -> Прочие -> 12";
    const FormulaDecodeInvariantResult same = checker.compare(moved, before);
    EXPECT_TRUE(same.equal);
    EXPECT_EQ(same.beforeText, QStringLiteral("Форма: Ф11\nТаблица: (1000)\nСтроки:\nстр.12 Раздел 1 -> Всего"));
    EXPECT_FALSE(checker.compare(retitled, before).equal);
    EXPECT_TRUE(checker.compare("a\r\nb", "a\nb").equal);

    const AxisTitleSemanticNormalizer &n = AxisTitleSemanticNormalizer::instance();
    const std::pair<QString, QString> lines[] = {
        {"Всего -> 1 -> 2", "Всего -> 1"}, {" 12. ", ""}, {"Всего", "Всего"}, {"Итого -> 1a", "Итого -> 1a"}, {"", ""},
    };
    for (const auto &[in, out] : lines)
        EXPECT_EQ(n.stripTrailingNumericLabel(in), out) << in.toStdString();
    EXPECT_EQ(n.normalizeDecodeForInvariantCompare("  стр.12 Раздел 1 -> Всего -> 12\n  гр.3"),
              QStringLiteral("Раздел 1 -> Всего\n"));
}

} // namespace
