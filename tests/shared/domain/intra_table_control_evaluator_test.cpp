#include "shared/domain/intra_table_control_evaluator.h"

#include "shared/services/formula/formula_test_print.h"

#include <gtest/gtest.h>

#include <functional>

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

std::string printRules(const QList<FormTableIntraControlRule> &rules)
{
    std::string out;
    for (const FormTableIntraControlRule &r : rules)
        out += (r.leftExpression + QLatin1Char(' ') + r.relation + QLatin1Char(' ') + r.rightExpression + QStringLiteral(" / ")
                + r.cycl + QLatin1Char('\n'))
                   .toStdString();
    return out;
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

// The compiled check against the general one over generated controls: sides
// of cell sums, numbers, groups, texts, unreadable and malformed pieces;
// values with halves, negatives, zeros to divide by and overflowing ones;
// every relation. Both report the same violations, field by field, also
// when one set of prepared controls is checked again after cells change and
// over a float and an integer layout in turn.
TEST(IntraTableControlEvaluatorTest, CompiledChecksReportWhatTheGeneralOnesDo)
{
    const QStringList pieces{"ГР3",   "ГР4", "ГР5",  "СТР1ГР3", "СТР2ГР4", "СТР[1..3]ГР3", "ГР[3,4]", "СТР1",
                             "ГР1",   "ГР7", "СТР99ГР3", "2", "0,5", "1.25", "", "X", "Ф12СТР1ГР3",
                             "Ф11Т(1000)СТР1ГР3", "ВПТ", "ГР6", "Т[1000]ГР5", "10"};
    const QStringList symbols{"+", "-", "*", "/", "(", ")"};
    const QStringList relations{"=", "<>", ">", ">=", "<", "<=", "==", " = "};
    const QStringList cycles{"", "СТР[1..3]", "ГР[3..5]", "СТР1,3", "стр 2..4", "ГР3"};
    const QList<double> pool{0, 1, -3, 2.5, 1.005, 0.125, -0.5, 1e308, 7, 12.345, 1e-13, 4};
    quint32 seed = 12345;
    const auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(n));
    };
    const auto side = [&] {
        QString text;
        const int length = 1 + next(4);
        int open = 0;
        for (int i = 0; i < length; ++i) {
            if (next(5) == 0) {
                text += "(";
                ++open;
            }
            text += pieces[next(pieces.size())];
            if (open > 0 && next(3) == 0) {
                text += ")";
                --open;
            }
            if (i + 1 < length)
                text += symbols[next(next(8) == 0 ? 6 : 4)];
        }
        if (next(4) != 0)
            text += QString(open, QLatin1Char(')'));
        return text;
    };
    const IntraTableControlEvaluator compiled;
    const IntraTableControlEvaluator general(IntraTableControlEvaluator::Mode::general);
    int compared = 0;
    int passed = 0;
    for (int round = 0; round < 300; ++round) {
        QList<FormTableIntraControlRule> rules;
        for (int i = 0; i < 8; ++i) {
            const QString left = side();
            const QString right = next(3) == 0 ? QString::number(next(20)) : side();
            rules.append(rule(left, relations[next(relations.size())], right, cycles[next(cycles.size())], i + 1));
        }
        const PreparedIntraControls prepared = compiled.prepare(rules);
        FormTableLayoutForEntry l = layout(next(2) == 0);
        FormulaCellTable cells(FormulaCellValues(), l.totalColumns, l.totalRows);
        for (int step = 0; step < 3; ++step) {
            for (int c = 2; c <= 6; ++c)
                for (int r = 1; r <= 10; ++r)
                    cells.set(c + 1, 2 + r + 1, next(3) == 0 ? 0.0 : pool[next(pool.size())]);
            if (step == 2)
                l.floatType = !l.floatType;
            const auto a = compiled.evaluate("Ф11", l, prepared, "(1000)", cells);
            const auto b = general.evaluate("Ф11", l, prepared, "(1000)", cells);
            ASSERT_EQ(a.size(), b.size()) << printRules(rules);
            for (qsizetype i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].controlId, b[i].controlId);
                EXPECT_EQ(a[i].cycleLabel, b[i].cycleLabel);
                EXPECT_EQ(a[i].digits, b[i].digits);
                EXPECT_EQ(a[i].notComputed, b[i].notComputed);
                EXPECT_EQ(a[i].reason, b[i].reason);
                EXPECT_EQ(a[i].leftCellKeys, b[i].leftCellKeys);
                EXPECT_EQ(a[i].rightCellKeys, b[i].rightCellKeys);
            }
            ++compared;
            QSet<qint64> failing;
            for (const auto &v : a)
                failing.insert(v.controlId);
            passed += int(rules.size()) - int(failing.size());
        }
    }
    EXPECT_EQ(compared, 900);
    EXPECT_GT(passed, 100) << "many generated controls pass, so the compiled way decides them";
}

// A control over a range cycle whose cells only move with the item is
// compiled as one shape of cells. Against the general check: ranges partly
// or wholly outside the table, descending and one-item ranges, pieces that
// name the cycle's own axis or another form or table, cells beyond the grid,
// several cells a slot and none, and tables of values smaller and larger than
// the layout, so that lines outside the table and shapes that do not hold go
// the general way.
TEST(IntraTableControlEvaluatorTest, ShapedRangeCyclesReportWhatTheGeneralOnesDo)
{
    const QStringList cycles{"СТР[1..10]", "СТР[8..14]", "СТР[0..3]", "СТР[10..1]", "СТР[-2..2]", "СТР[5..5]",
                             "ГР[2..6]",   "ГР[0..8]",   "ГР[6..2]",  "стр 3..7"};
    const struct {
        const char *left;
        const char *relation;
        const char *right;
    } sides[] = {
        {"ГР3", "=", "ГР4+ГР5"},
        {"ГР[3,4]", ">=", "ГР5*2"},
        {"ГР3+ГР4*2", "<", "(ГР5-ГР6)/ГР2"},
        {"X+ГР5", "<>", "ГР[3..6]-ГР2"},
        {"ГР7", "=", "0"},
        {"СТР2", "<=", "ГР3"},
        {"СТР1ГР3", ">", "ГР4"},
        {"Т[1000]ГР5", "=", "Ф11Т(1000)ГР5"},
        {"Ф12ГР3", "=", "ГР3"},
        {"2", "=", "2"},
        {"ГР3/ГР4", "==", "1"},
        // One cell against one cell, under every relation.
        {"ГР3", ">=", "ГР4"},
        {"ГР4", "<>", "ГР3"},
        {"ГР5", "=", "ГР6"},
        {"ГР2", "<", "ГР6"},
        {"ГР3", ">", "ГР4"},
        {"ГР6", "<=", "ГР3"},
        {"ГР3", "=", "ГР3"},
    };
    const QList<double> pool{0, 1, -3, 2.5, 1.005, 0.125, -0.5, 1e308, 7, 12.345, 4};
    quint32 seed = 777;
    const auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(n));
    };
    const IntraTableControlEvaluator compiled;
    const IntraTableControlEvaluator general(IntraTableControlEvaluator::Mode::general);
    QList<FormTableIntraControlRule> rules;
    for (const QString &cycle : cycles)
        for (const auto &side : sides)
            rules.append(rule(side.left, side.relation, side.right, cycle, rules.size() + 1));
    const PreparedIntraControls prepared = compiled.prepare(rules);
    int violations = 0;
    for (const int extraRows : {0, -4, 3}) {
        for (const bool floatType : {false, true}) {
            const FormTableLayoutForEntry l = layout(floatType);
            FormulaCellTable cells(FormulaCellValues(), l.totalColumns, l.totalRows + extraRows);
            for (int c = 1; c <= 7; ++c)
                for (int r = 1; r <= 12; ++r)
                    cells.set(c + 1, 2 + r + 1, next(3) == 0 ? double(r) : pool[next(pool.size())]);
            const auto a = compiled.evaluate("Ф11", l, prepared, "(1000)", cells);
            const auto b = general.evaluate("Ф11", l, prepared, "(1000)", cells);
            ASSERT_EQ(a.size(), b.size()) << extraRows << " " << floatType;
            for (qsizetype i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].controlId, b[i].controlId);
                EXPECT_EQ(a[i].cycleLabel, b[i].cycleLabel);
                EXPECT_EQ(a[i].digits, b[i].digits);
                EXPECT_EQ(a[i].notComputed, b[i].notComputed);
                EXPECT_EQ(a[i].leftCellKeys, b[i].leftCellKeys);
                EXPECT_EQ(a[i].rightCellKeys, b[i].rightCellKeys);
            }
            violations += int(a.size());
        }
    }
    EXPECT_GT(violations, 200) << "many lines fail, so the shaped lines are compared, not only passed";
}

TEST(IntraTableControlEvaluatorTest, ARangeCycleReadsAsItsListWrittenOut)
{
    // A cycle that is one range takes a shorter way to its lines; the list
    // written out still takes the general one, so the two must agree line by
    // line. "==" fails on every line, so every line is reported.
    const struct {
        const char *range;
        const char *list;
    } cases[] = {
        {"СТР[1..4]", "СТР[1,2,3,4]"},   {"СТР[4..1]", "СТР[4,3,2,1]"},  {"ГР[2..5]", "ГР[2,3,4,5]"},
        {"стр 2..3", "стр 2,3"},          {"СТР[ 2 .. 3 ]", "СТР[2,3]"}, {"СТР[+1..2]", "СТР[1,2]"},
        {"СТР[-1..1]", "СТР[-1,0,1]"},    {"ГР[0..2]", "ГР[0,1,2]"},     {"СТР[3..3]", "СТР[3]"},
        {"СТР[1..100001]", "СТР[]"},      {"СТР[1..x]", "СТР[1..x,]"},   {"СТР[01..02]", "СТР[1,2]"},
    };
    FormulaCellValues values;
    for (int c = 2; c <= 6; ++c)
        for (int r = 1; r <= 10; ++r)
            values.insert(key(c, r), c * 10 + r);
    for (const auto &c : cases) {
        for (const char *left : {"ГР3", "ГР4+СТР1ГР5", "ГР[3,4]"}) {
            const auto a = run({rule(left, "==", "ГР5", QString::fromUtf8(c.range))}, values);
            const auto b = run({rule(left, "==", "ГР5", QString::fromUtf8(c.list))}, values);
            ASSERT_EQ(a.size(), b.size()) << c.range << " " << left;
            for (qsizetype i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].cycleLabel, b[i].cycleLabel) << c.range;
                EXPECT_EQ(a[i].digits, b[i].digits) << c.range;
                EXPECT_EQ(a[i].notComputed, b[i].notComputed) << c.range;
                EXPECT_EQ(a[i].leftCellKeys, b[i].leftCellKeys) << c.range;
                EXPECT_EQ(a[i].rightCellKeys, b[i].rightCellKeys) << c.range;
            }
        }
    }
}

// Controls read once are kept and handed out again for an equal list. A list
// that differs in any field (a side, the relation, the cycle, the id, the
// comment) must be read afresh, and a kept one checked against another
// layout or another size of values compiled afresh; every step checks the
// list in its state just after checking the previous state.
TEST(IntraTableControlEvaluatorTest, ControlsReadBeforeAreReadAfreshWhenAnythingChanged)
{
    // Data rows 1..10: ГР3 = r, ГР4 = 1, ГР5 = r - 1, ГР6 = 2r.
    const FormTableLayoutForEntry base = layout();
    FormulaCellTable cells(FormulaCellValues(), base.totalColumns, base.totalRows);
    for (int r = 1; r <= 10; ++r) {
        cells.set(3 + 1, 2 + r + 1, r);
        cells.set(4 + 1, 2 + r + 1, 1);
        cells.set(5 + 1, 2 + r + 1, r - 1);
        cells.set(6 + 1, 2 + r + 1, 2 * r);
    }
    const QList<FormTableIntraControlRule> rules{rule("ГР3", "=", "ГР4+ГР5", "СТР[1..10]", 1),
                                                 rule("ГР6", ">", "ГР3*2", "СТР[1..3]", 2)};
    const auto lines = [](qint64 id, const QString &comment, const QStringList &digits) {
        QStringList out;
        for (const QString &d : digits)
            out << QString::number(id) + u'|' + comment + u'|' + d;
        return out;
    };
    const QString comment = QStringLiteral("комментарий");
    const QStringList baseLines = lines(2, comment, {"2>2\tСТР1", "4>4\tСТР2", "6>6\tСТР3"});
    QStringList aLeftChanged;
    for (int r = 2; r <= 10; ++r)
        aLeftChanged << QStringLiteral("1=%1\tСТР%2").arg(r).arg(r);
    struct Step {
        const char *what;
        std::function<void(QList<FormTableIntraControlRule> &)> change;
        QStringList expected;
    };
    const std::vector<Step> steps{
        {"as read", [](auto &) {}, baseLines},
        {"the same again", [](auto &) {}, baseLines},
        {"relation", [](auto &r) { r[1].relation = ">="; }, {}},
        {"a side", [](auto &r) { r[1].leftExpression = "ГР5"; },
         lines(2, comment, {"0>2\tСТР1", "1>4\tСТР2", "2>6\tСТР3"})},
        {"cycle", [](auto &r) { r[1].cycl = "СТР[2..3]"; }, lines(2, comment, {"4>4\tСТР2", "6>6\tСТР3"})},
        {"comment", [](auto &r) { r[1].comment = "другой"; }, lines(2, "другой", {"2>2\tСТР1", "4>4\tСТР2", "6>6\tСТР3"})},
        {"id", [](auto &r) { r[1].id = 7; }, lines(7, comment, {"2>2\tСТР1", "4>4\tСТР2", "6>6\tСТР3"})},
        {"first control", [](auto &r) { r[0].leftExpression = "ГР4"; }, lines(1, comment, aLeftChanged) + baseLines},
        {"as read at last", [](auto &) {}, baseLines},
    };
    const IntraTableControlEvaluator evaluator;
    for (const Step &step : steps) {
        QList<FormTableIntraControlRule> changed = rules;
        step.change(changed);
        const auto v = evaluator.evaluate("Ф11", base, evaluator.prepare(changed), "(1000)", cells);
        QStringList got;
        for (const auto &one : v)
            got << QString::number(one.controlId) + u'|' + one.comment + u'|' + one.digits;
        EXPECT_EQ(got, step.expected) << step.what;
    }

    // The kept controls over other layouts and sizes of values, each after
    // the base one, against the general check (which compiles nothing). The
    // third control fails on nine lines of ten, so a compiled line reading
    // the wrong cells would pass where it must not.
    const IntraTableControlEvaluator general(IntraTableControlEvaluator::Mode::general);
    QList<FormTableIntraControlRule> kept = rules;
    kept.append(rule("ГР6", "=", "ГР3+ГР4", "СТР[1..10]", 3));
    FormTableLayoutForEntry shorter = base;
    shorter.totalRows = 7;
    FormTableLayoutForEntry wider = base;
    wider.fixedColumns = 3;
    const FormTableLayoutForEntry floats = layout(true);
    FormulaCellTable fewer(FormulaCellValues(), base.totalColumns, 8);
    FormulaCellTable widerValues(FormulaCellValues(), base.totalColumns + 3, base.totalRows);
    cells.forEachNonZero([&](qint64 c, qint64 r, double value) {
        fewer.set(c, r, value);
        widerValues.set(c, r, value);
    });
    const struct {
        const char *what;
        const FormTableLayoutForEntry &layout;
        const FormulaCellTable &cells;
        bool shows; // whether the violations differ from the base layout's
    } others[] = {
        {"fewer rows", shorter, cells, true},
        {"more fixed columns", wider, cells, true},
        {"floats", floats, cells, false},
        {"fewer values", base, fewer, false},
        {"values wider than the layout", base, widerValues, false},
    };
    for (const auto &other : others) {
        const PreparedIntraControls prepared = evaluator.prepare(kept);
        EXPECT_EQ(evaluator.evaluate("Ф11", base, prepared, "(1000)", cells).size(), 12) << other.what;
        const auto a = evaluator.evaluate("Ф11", other.layout, evaluator.prepare(kept), "(1000)", other.cells);
        const auto b = general.evaluate("Ф11", other.layout, prepared, "(1000)", other.cells);
        ASSERT_EQ(a.size(), b.size()) << other.what;
        for (qsizetype i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].controlId, b[i].controlId) << other.what;
            EXPECT_EQ(a[i].digits, b[i].digits) << other.what;
            EXPECT_EQ(a[i].notComputed, b[i].notComputed) << other.what;
            EXPECT_EQ(a[i].leftCellKeys, b[i].leftCellKeys) << other.what;
        }
        if (other.shows) {
            EXPECT_NE(a.size(), 12) << other.what;
        }
    }
}

} // namespace
