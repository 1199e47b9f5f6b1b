#include "shared/domain/intra_table_control_evaluator.h"

#include "shared/services/formula/formula_test_print.h"

#include <gtest/gtest.h>

namespace {

// A table with 2 header rows, 1 side-title column, 10 data rows and grid
// columns up to 6; cell (grid column M, data row N) is stored under
// "<M+1>_<2+N+1>".
FormTableLayoutForEntry layout(bool floatType = false)
{
    FormTableLayoutForEntry l;
    l.fixedRows = 2;
    l.fixedColumns = 1;
    l.totalRows = 12;
    l.totalColumns = 6;
    l.floatType = floatType;
    return l;
}

QString key(int column, int dataRow) { return QString::number(column + 1) + '_' + QString::number(2 + dataRow + 1); }

FormTableIntraControlRule rule(const QString &left, const QString &relation, const QString &right,
                               const QString &cycl = {}, qint64 id = 1)
{
    FormTableIntraControlRule r;
    r.id = id;
    r.leftExpression = left;
    r.rightExpression = right;
    r.relation = relation;
    r.cycl = cycl;
    r.comment = QStringLiteral("комментарий");
    return r;
}

QList<FormTableControlViolation> run(const QList<FormTableIntraControlRule> &rules, const FormulaCellValues &values,
                                     bool floatType = false)
{
    return IntraTableControlEvaluator().evaluate("Ф11", layout(floatType), rules, "(1000)", values);
}

TEST(IntraTableControlEvaluatorTest, ReadsCellsByDataRowAndGridColumn)
{
    // Column 3 is stored as 4; data rows 1 to 3 as 4 to 6.
    const FormulaCellValues values{{"4_4", 6}, {"4_5", 2}, {"4_6", 4}};
    EXPECT_TRUE(run({rule("СТР1ГР3", "=", "СТР2ГР3+СТР3ГР3")}, values).isEmpty());
    const auto v = run({rule("СТР1ГР3", ">", "СТР2ГР3+СТР3ГР3")}, values);
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v[0].digits, QStringLiteral("6>6\t"));
    EXPECT_FALSE(v[0].notComputed);
    EXPECT_EQ(v[0].reason, std::nullopt);
    EXPECT_EQ(v[0].leftCellKeys, (QSet<QString>{"0_c1"}));
    EXPECT_EQ(v[0].rightCellKeys, (QSet<QString>{"1_c1", "2_c1"}));
    EXPECT_EQ(v[0].controlId, 1);
    EXPECT_EQ(v[0].comment, QStringLiteral("комментарий"));
    EXPECT_EQ(v[0].leftExpression, QStringLiteral("СТР1ГР3"));
}

TEST(IntraTableControlEvaluatorTest, ExpandsTheCycleIntoLines)
{
    const FormulaCellValues values{{key(3, 1), 1}, {key(4, 1), 1}, {key(3, 2), 5},
                                   {key(4, 2), 6}, {key(3, 3), 7}, {key(4, 3), 7}};
    const auto v = run({rule("ГР3", "=", "ГР4", "СТР[1..3]")}, values);
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v[0].cycleLabel, QStringLiteral("СТР2"));
    EXPECT_EQ(v[0].digits, QStringLiteral("5=6\tСТР2"));
    EXPECT_EQ(v[0].digitsRaw(), QStringLiteral("5=6"));
    EXPECT_EQ(v[0].leftCellKeys, (QSet<QString>{"1_c1"}));

    // Every line is reported, in cycle order, for a relation that always fails.
    const auto all = run({rule("ГР3", "==", "ГР4", "стр 1..3")}, values);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].cycleLabel, QStringLiteral("СТР1"));
    EXPECT_EQ(all[2].cycleLabel, QStringLiteral("СТР3"));
    EXPECT_FALSE(all[0].notComputed);

    // Controls sharing one cycle each get their lines.
    const auto shared = run({rule("ГР3", "=", "ГР4", "СТР[1..3]", 1), rule("ГР4", "=", "ГР3", "СТР[1..3]", 2)}, values);
    ASSERT_EQ(shared.size(), 2);
    EXPECT_EQ(shared[1].controlId, 2);
    EXPECT_EQ(shared[1].digitsRaw(), QStringLiteral("6=5"));

    // A float table shows two decimals, a trailing ".00" dropped.
    const auto floats = run({rule("СТР1ГР3", ">=", "12")}, {{key(3, 1), 10.5}}, true);
    ASSERT_EQ(floats.size(), 1);
    EXPECT_EQ(floats[0].digitsRaw(), QStringLiteral("10.50>=12"));

    // A cycle without its marker is one line without a cycle item.
    const auto bare = run({rule("ГР3", "==", "ГР4", "1..5")}, values);
    ASSERT_EQ(bare.size(), 1);
    EXPECT_EQ(bare[0].cycleLabel, QString());
    EXPECT_EQ(bare[0].digits, QStringLiteral("0==0\t"));
}

TEST(IntraTableControlEvaluatorTest, ComputesSidesAsTheLegacyProgramDid)
{
    struct Case {
        QString left;
        QString right;
        FormulaCellValues values;
        bool floatType;
        QString digits; // of a relation that always fails
        bool notComputed;
    };
    const Case cases[] = {
        // Each reference is rounded on its own in an integer table.
        {"СТР1ГР3+СТР2ГР3", "0", {{key(3, 1), 1.4}, {key(3, 2), 1.4}}, false, "2==0", false},
        {"СТР1ГР3+СТР2ГР3", "0", {{key(3, 1), 1.4}, {key(3, 2), 1.4}}, true, "2.80==0", false},
        {"(СТР1ГР3)*2", "0", {{key(3, 1), 12}}, false, "24==0", false},
        {"СТР1ГР3/0", "8/2*2", {{key(3, 1), 12}}, false, "0==2", false},
        {"3*-5", "-5+3", {}, false, "-5==-2", false},
        // The side-title column and rows past the table are not readable.
        {"СТР1ГР1", "0", {}, false, "СТР[1]ГР[1]==0", true},
        {"СТР99ГР3", "0", {}, false, "СТР[99]ГР[3]==0", true},
        // Rows without columns visit no cell.
        {"СТР99", "0", {}, false, "0==0", false},
        {"Ф12СТР1ГР3", "0", {}, false, "Ф12СТР[1]ГР[3]==0", true},
        {"Т[2000]СТР1ГР3", "0", {}, false, "Т[2000]СТР[1]ГР[3]==0", true},
        {"Ф11Т(1000)СТР1ГР3", "0", {{key(3, 1), 4}}, false, "4==0", false},
        {"ВПТ", "0", {}, false, "ВПТ==0", true},
        {"abc", "1", {}, false, "ABC==1", true},
        // A negative cell is one operand.
        {"СТР1ГР3-СТР2ГР3", "СТР1ГР3*СТР2ГР3", {{key(3, 1), 5}, {key(3, 2), -3}}, false, "8==-15", false},
        // A range of two billion rows reads as absent instead of hanging.
        {"СТР[1..2000000000]ГР3", "0", {}, false, "0==0", false},
    };
    for (const auto &c : cases) {
        const auto v = run({rule(c.left, "==", c.right)}, c.values, c.floatType);
        ASSERT_EQ(v.size(), 1) << c.left.toStdString();
        EXPECT_EQ(v[0].digitsRaw(), c.digits) << c.left.toStdString();
        EXPECT_EQ(v[0].notComputed, c.notComputed) << c.left.toStdString();
        EXPECT_EQ(v[0].reason.has_value(), c.notComputed) << c.left.toStdString();
        if (c.notComputed) {
            EXPECT_EQ(*v[0].reason, QStringLiteral("не удалось вычислить сторону контроля"));
        }
    }
}

TEST(IntraTableControlEvaluatorTest, NeverPassesAnUncomputableSide)
{
    for (const QString relation : {"=", "<>", "<=", ">="}) {
        const auto v = run({rule("СТР1ГР1", relation, "СТР1ГР1")}, {});
        ASSERT_EQ(v.size(), 1) << relation.toStdString();
        EXPECT_TRUE(v[0].notComputed);
    }
    // Substituted but not a number: the value texts are shown.
    const auto v = run({rule("СТР1ГР3*X", "=", "1")}, {{key(3, 1), 2}});
    ASSERT_EQ(v.size(), 1);
    EXPECT_TRUE(v[0].notComputed);
    EXPECT_EQ(v[0].digitsRaw(), QStringLiteral("2*X=1"));
}

TEST(IntraTableControlEvaluatorTest, KeepsRuleOrderAndReportsNothingForNoRules)
{
    EXPECT_TRUE(run({}, {}).isEmpty());
    const auto v = run({rule("1", "=", "2", {}, 7), rule("1", "=", "1", {}, 8), rule("3", "<", "2", {}, 9)}, {});
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v[0].controlId, 7);
    EXPECT_EQ(v[1].controlId, 9);
}

TEST(IntraTableControlEvaluatorTest, CollectsReferencedCells)
{
    FormTableLayoutForEntry l;
    l.fixedColumns = 1;
    l.fixedRows = 0;
    l.totalColumns = 4;
    l.totalRows = 3;
    const IntraTableControlEvaluator e;
    EXPECT_EQ(e.collectReferencedCellKeys("", l, "СТР2", "0"), (QSet<QString>{"1_c0", "1_c1", "1_c2"}));
    EXPECT_EQ(e.collectReferencedCellKeys("", l, "ГР2", "ГР9"), (QSet<QString>{"0_c0", "1_c0", "2_c0"}));
    EXPECT_EQ(e.collectReferencedCellKeys("СТР[1..2]", l, "ГР3", "ГР1"), (QSet<QString>{"0_c1", "1_c1"}));
    EXPECT_EQ(e.collectReferencedCellKeys("", l, "СТР[1,x,2]ГР2", "12"), (QSet<QString>{"0_c0"}));
    EXPECT_EQ(e.collectReferencedCellKeys("", l, "5", "ВПТ"), QSet<QString>{});
}

// Lists far longer than the table (each under the bound of 100,000 items)
// give the keys of the cells inside it, without pairing every number.
TEST(IntraTableControlEvaluatorTest, LongListsLightOnlyTheCellsInsideTheTable)
{
    FormTableLayoutForEntry l;
    l.fixedColumns = 1;
    l.fixedRows = 0;
    l.totalColumns = 4;
    l.totalRows = 3;
    const IntraTableControlEvaluator e;
    const QSet<QString> all{"0_c0", "0_c1", "0_c2", "1_c0", "1_c1", "1_c2", "2_c0", "2_c1", "2_c2"};
    EXPECT_EQ(e.collectReferencedCellKeys("", l, QStringLiteral("СТР[1..99999]ГР[1..99999]"), "0"), all);
    EXPECT_EQ(e.collectReferencedCellKeys("", l, QStringLiteral("СТР[2,99999]ГР[99999,3]"), "0"), (QSet<QString>{"1_c1"}));
    // A missing row number ends the reading after the first column's rows.
    EXPECT_EQ(e.collectReferencedCellKeys("", l, QStringLiteral("СТР[1,x,2]ГР[3,2]"), "0"), (QSet<QString>{"0_c1"}));
    // A missing column number ends it after the earlier columns.
    EXPECT_EQ(e.collectReferencedCellKeys("", l, QStringLiteral("СТР[1,2]ГР[2,x,3]"), "0"), (QSet<QString>{"0_c0", "1_c0"}));
}

// The prepared controls give what a single call gives, again and again, over
// changing values.
TEST(IntraTableControlEvaluatorTest, PreparedControlsCheckLikeASingleCall)
{
    const QList<FormTableIntraControlRule> rules{rule("ГР3", "=", "ГР4+ГР5", "СТР[1..3]", 1),
                                                 rule("СТР2ГР3", ">=", "СТР1ГР3", {}, 2)};
    const IntraTableControlEvaluator e;
    const PreparedIntraControls prepared = e.prepare(rules);
    EXPECT_EQ(prepared.size(), 2);
    const QList<FormulaCellValues> states{
        {{key(3, 1), 5}, {key(4, 1), 2}, {key(5, 1), 3}},
        {{key(3, 1), 5}, {key(4, 1), 2}, {key(5, 1), 2}, {key(3, 2), 1}},
        {},
    };
    for (const FormulaCellValues &values : states) {
        const auto once = e.evaluate("Ф11", layout(), rules, "(1000)", values);
        const auto reused = e.evaluate("Ф11", layout(), prepared, "(1000)", values);
        ASSERT_EQ(once.size(), reused.size());
        for (qsizetype i = 0; i < once.size(); ++i) {
            EXPECT_EQ(once[i].digits, reused[i].digits);
            EXPECT_EQ(once[i].leftCellKeys, reused[i].leftCellKeys);
        }
    }
}

// A hostile text of tens of thousands of nested parentheses reads as not
// computed, in little time and without exhausting the stack.
TEST(IntraTableControlEvaluatorTest, DeepNestingReadsAsNotComputed)
{
    const auto nested = [](int levels) {
        return QString(levels, QLatin1Char('(')) + QStringLiteral("ГР3") + QString(levels, QLatin1Char(')'));
    };
    const FormulaCellValues values{{key(3, 1), 5}};
    const auto deep = run({rule(nested(30000), "=", "5", "СТР1")}, values);
    ASSERT_EQ(deep.size(), 1);
    EXPECT_TRUE(deep[0].notComputed);
    EXPECT_TRUE(run({rule(nested(1000), "=", "5", "СТР1")}, values).isEmpty());
}

} // namespace

