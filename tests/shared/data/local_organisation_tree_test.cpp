/*
 * Builds a small year database in a temporary directory and checks the trees read from its
 * administration table. The fixture stores the rows out of order, with an orphan among them; the
 * tests then load the organisation tree, resolve stored report compositions to leaves, and compare
 * the full record tree with the organisation tree. All expected lists use the ids that SetUp
 * received on inserting, so no test depends on fixed id values.
 */
#include "shared/data/local_organisation_tree.h"

#include "support/fixture_year.h"
#include "support/gtest_qt_printers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Two territories and their organisations, stored out of display order; one
// row hangs under a parent that is not there; an empty territory.
class LocalOrganisationTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        year.emplace(FixtureYear::createEmpty(dir.path()));
        // The last two arguments are the medical type and the sort. South is stored first but has
        // sort 2 against 1 for north, so insertion order would give the wrong roots.
        south = year->addAdministration(QStringLiteral("Юг"), std::nullopt, 0, 2);
        north = year->addAdministration(QStringLiteral("Север"), std::nullopt, 0, 1);
        // Б goes in before А with the same sort, so its id is the smaller. The expected order {b,
        // a} therefore shows that ties go by id and not by title.
        b = year->addAdministration(QStringLiteral("Б"), north, 3, 1);
        a = year->addAdministration(QStringLiteral("А"), north, 4, 1);
        c = year->addAdministration(QStringLiteral("В"), south, 3, 0);
        empty = year->addAdministration(QStringLiteral("Пусто"), std::nullopt, 0, 3);
        year->main().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        year->addAdministration(QStringLiteral("Сирота"), 999999, 3, 0);
        year->main().execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    }

    qint64 addReport(const QString &composition)
    {
        year->main().execute(QStringLiteral("INSERT INTO summary_reports (title, include_administration, sort, "
                                            "need_recalc, date_update) VALUES ('С', ?, 0, 1, 0)"),
                             {composition});
        // The new id is read back as the greatest one, which holds while ids grow and nothing else
        // inserts a report in between.
        return year->main().rawQuery(QStringLiteral("SELECT MAX(id) AS id FROM summary_reports")).first().toInt("id");
    }

    // Takes one level only; children have to be asked for separately.
    static QList<qint64> idsOf(const QList<OrganisationTreeNode> &nodes)
    {
        QList<qint64> out;
        for (const OrganisationTreeNode &n : nodes)
            out.append(n.id);
        return out;
    }

    // Declared before year on purpose: members are destroyed in reverse order, so the database
    // goes before the directory that holds it is removed.
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    qint64 north = 0, south = 0, a = 0, b = 0, c = 0, empty = 0;
};

} // namespace

TEST_F(LocalOrganisationTreeTest, TheTreeIsInDisplayOrderWithoutOrphans)
{
    const QList<OrganisationTreeNode> tree = loadOrganisationTree(year->main());
    EXPECT_EQ(idsOf(tree), (QList<qint64>{north, south, empty}));
    // Equal sort: by id.
    EXPECT_EQ(idsOf(tree[0].children), (QList<qint64>{b, a}));
    EXPECT_EQ(tree[0].children[1].medicalType, 4);
    EXPECT_EQ(tree[0].children[1].title, QStringLiteral("А"));
    // A territory without organisations counts as a leaf, which is why a composition naming it
    // yields the territory itself below.
    EXPECT_TRUE(tree[2].isLeaf());
}

TEST_F(LocalOrganisationTreeTest, ACompositionStandsForTheLeavesUnderIt)
{
    // The result follows the tree and not the stored list: [c, b] gives {b, c}, as north comes
    // before south, and a leaf named both directly and through its territory appears once. An
    // unknown id is passed over, but one element that is no number empties the whole result.
    const struct {
        const char *name;
        QString composition;
        QList<qint64> leaves;
    } cases[] = {
        {"a territory", QStringLiteral("[%1]").arg(north), {b, a}},
        {"a territory and one of its leaves", QStringLiteral("[%1, %2]").arg(a).arg(north), {b, a}},
        {"leaves in tree order", QStringLiteral("[%1, %2]").arg(c).arg(b), {b, c}},
        {"an empty territory is a leaf", QStringLiteral("[%1]").arg(empty), {empty}},
        {"an unknown id adds nothing", QStringLiteral("[999, %1]").arg(c), {c}},
        {"fractions are cut", QStringLiteral("[%1.7]").arg(c), {c}},
        {"an element that is no number", QStringLiteral("[%1, \"x\"]").arg(c), {}},
        {"no list", QStringLiteral("{}"), {}},
        {"empty", QStringLiteral("[]"), {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const qint64 report = addReport(k.composition);
        EXPECT_EQ(idsOf(loadSummaryCompositionLeaves(year->main(), report)), k.leaves);
    }
    // A report id that is not stored gives an empty list, not an error.
    EXPECT_TRUE(loadSummaryCompositionLeaves(year->main(), 987654).isEmpty());
    EXPECT_TRUE(loadSummaryComposition(year->main(), 987654).isEmpty());
}

// The administration screen edits every stored field: its tree is the same
// walk, with the whole record on each node.
TEST_F(LocalOrganisationTreeTest, TheRecordTreeIsTheSameTreeWithWholeRecords)
{
    year->main().execute(QStringLiteral("UPDATE administration SET country = 1, orvanta_1_id = 'x7' WHERE id = ?"), {a});
    // Two rows that hang under each other reach no root.
    year->main().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // Neither row can name the other before both have ids, so the first starts under an absent
    // parent and is moved under the second by the UPDATE. A walk down from the roots never meets
    // the pair, and so cannot run round it either.
    const qint64 loopA = year->addAdministration(QStringLiteral("Петля 1"), 999998, 3, 0);
    const qint64 loopB = year->addAdministration(QStringLiteral("Петля 2"), loopA, 3, 0);
    year->main().execute(QStringLiteral("UPDATE administration SET parent_id = ? WHERE id = ?"), {loopB, loopA});
    year->main().execute(QStringLiteral("PRAGMA foreign_keys = ON"));

    const QList<AdministrationTreeNode> records = loadAdministrationRecordTree(year->main());
    QList<OrganisationTreeNode> asOrganisations;
    // Converting a root brings its whole subtree along, so the comparison below covers every level
    // and not just the roots.
    for (const AdministrationTreeNode &n : records)
        asOrganisations.append(OrganisationTreeNode::fromTreeNode(n));
    EXPECT_EQ(asOrganisations, loadOrganisationTree(year->main()));
    EXPECT_EQ(idsOf(asOrganisations), (QList<qint64>{north, south, empty}));

    ASSERT_EQ(records[0].children.size(), 2);
    // Index 1 is А, since Б has the smaller id.
    const AdministrationRecord &stored = records[0].children[1].record;
    EXPECT_EQ(stored.id, a);
    EXPECT_EQ(stored.parentId, std::optional<qint64>(north));
    EXPECT_EQ(stored.medicalType, 4);
    EXPECT_EQ(stored.sort, 1);
    EXPECT_TRUE(stored.country);
    EXPECT_EQ(stored.orvanta1Id, QStringLiteral("x7"));
    // The UPDATE named only А, so its parent must keep the default.
    EXPECT_FALSE(records[0].record.country);
    EXPECT_EQ(records[0].record.parentId, std::nullopt);
}
