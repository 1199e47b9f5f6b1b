/*
 * Checks a tree of organisations with tick boxes: how a click spreads over a subtree, how a
 * parent's box follows its descendants, and what survives new nodes. The fixture plays the owner:
 * the tree reports a proposed set of ids through the callback, which records it and hands it back
 * with setSelectedIds, so the next click starts from the accepted set. Rows are looked up by id
 * after their ancestors have been expanded.
 */
#include "shared/presentation/tree/summary_admin_check_tree.h"

#include <gtest/gtest.h>

namespace {

OrganisationTreeNode node(qint64 id, const QString &title, QList<OrganisationTreeNode> children = {})
{
    OrganisationTreeNode n;
    n.id = id;
    n.title = title;
    n.children = std::move(children);
    return n;
}

class SummaryAdminCheckTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.setTitle(QStringLiteral("Административная структура"));
        tree.setNodes({node(1, "Область", {node(2, "Район", {node(3, "ЦРБ"), node(4, "ФАП")}), node(5, "Город")})});
        tree.setOnChanged([this](const QSet<qint64> &ids) {
            changes.append(ids);
            tree.setSelectedIds(ids);
        });
    }
    SummaryAdminCheckTree tree;
    QList<QSet<qint64>> changes;
};

TEST_F(SummaryAdminCheckTreeTest, EmptyTreeShowsHeaderAndText)
{
    SummaryAdminCheckTree empty;
    empty.setTitle(QStringLiteral("Учреждения, объединённые в своде"));
    empty.setNodes({});
    EXPECT_TRUE(empty.showsEmptyText());
    EXPECT_EQ(empty.titleText(), QStringLiteral("Учреждения, объединённые в своде"));
}

TEST_F(SummaryAdminCheckTreeTest, TickingACollapsedNodeTicksItsSubtree)
{
    EXPECT_EQ(tree.rows().size(), 1u); // all collapsed at creation
    tree.clickBox(1);
    EXPECT_EQ(changes.last(), (QSet<qint64>{1, 2, 3, 4, 5}));
    tree.toggleExpanded(1);
    tree.toggleExpanded(2);
    for (qint64 id : {1, 2, 3, 4, 5})
        EXPECT_EQ(tree.rowFor(id)->box, std::optional<bool>(true)) << id;

    // Unticking a leaf leaves its district's id: the district is mixed.
    tree.clickBox(3);
    EXPECT_EQ(changes.last(), (QSet<qint64>{1, 2, 4, 5}));
    EXPECT_FALSE(tree.rowFor(2)->box.has_value());
    EXPECT_EQ(tree.rowFor(4)->box, std::optional<bool>(true));
    // A mixed parent is unticked, not ticked, by a click.
    tree.clickBox(2);
    // From {1, 2, 4, 5} the click removes 2 and 4, the ids still held in the subtree {2, 3, 4}; 1
    // and 5 lie outside it and stay.
    EXPECT_EQ(changes.last(), (QSet<qint64>{1, 5}));
    EXPECT_EQ(tree.rowFor(2)->box, std::optional<bool>(false));
}

TEST_F(SummaryAdminCheckTreeTest, InnerIdCountsAndForeignIdsPassThrough)
{
    // All organisations of the district but not its own id: mixed.
    tree.setSelectedIds({3, 4, 99});
    tree.toggleExpanded(1);
    tree.toggleExpanded(2);
    EXPECT_FALSE(tree.rowFor(2)->box.has_value());
    EXPECT_EQ(tree.rowFor(3)->box, std::optional<bool>(true));
    tree.clickBox(5);
    // Id 99 belongs to no node, yet both clicks carry it along; dropping it would lose a selection
    // the tree cannot show.
    EXPECT_EQ(changes.last(), (QSet<qint64>{3, 4, 5, 99}));
    tree.clickBox(5);
    EXPECT_EQ(changes.last(), (QSet<qint64>{3, 4, 99}));
}

TEST_F(SummaryAdminCheckTreeTest, RebuildWithSmallerTreeKeepsRemainingExpansion)
{
    tree.toggleExpanded(1);
    tree.toggleExpanded(2);
    tree.setNodes({node(1, "Область", {node(5, "Город", {node(6, "Больница")})})});
    // Node 2 is gone from the new nodes, so its id leaves the set. Node 1 stays open and shows 5,
    // which makes two rows; 6 is hidden under the collapsed 5.
    EXPECT_EQ(tree.expandedIds(), QSet<qint64>{1});
    EXPECT_EQ(tree.rows().size(), 2u);
    EXPECT_TRUE(changes.isEmpty());
    // The second node with id 1 adds nothing: an id is listed once, at its first place, parent
    // before child.
    EXPECT_EQ(SummaryAdminCheckTree::subtreeIds(node(1, "a", {node(2, "b"), node(1, "dup")})), (QList<qint64>{1, 2}));
}

} // namespace
