/*
 * Tests a tree view that is described by a configuration and reports clicks to its owner through
 * callbacks. A test edits a copy of the configuration and hands it over again with setConfig(), as
 * an owner would when rebuilding. Expansion, the search text and the running load live in the view
 * and outlast such a rebuild, whereas selected and checked keys come from the owner. Revealing the
 * selected node waits for a later frame, so events are processed before it is checked. Most tests
 * call clickRow() on a named region; a few send real mouse events to check the mapping from pixels
 * to regions.
 */
#include "shared/presentation/tree/orvanta_tree_view.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Builds one node. The key identifies it in every check below, so keys must be unique within a
// tree; lazy marks a node whose children are loaded on demand.
OrvantaTreeNodeData n(const QString &key, const QString &title, QList<OrvantaTreeNodeData> children = {}, bool lazy = false)
{
    OrvantaTreeNodeData d;
    d.key = key;
    d.title = title;
    d.children = std::move(children);
    d.hasLazyChildren = lazy;
    return d;
}

// Work that the view puts off until after the current frame is done during these passes.
void processFrames()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Two regions with districts and organisations, the owner keeping selection
// and checks as the view asks.
class TreeViewTest : public ::testing::Test {
protected:
    // Keys tell the level: r for regions, d for districts, o for organisations. Region r1 is three
    // levels deep, while r2 has its organisation directly beneath it.
    QList<OrvantaTreeNodeData> regions()
    {
        return {
            n("r1", "Северный район", {n("d1", "Городская больница", {n("o1", "Поликлиника №1"), n("o2", "Детская поликлиника")}),
                                       n("d2", "Сельский округ", {n("o3", "ФАП Озёрный")})}),
            n("r2", "Южный район", {n("o4", "Больница ПОЛИ")}),
        };
    }

    // The callbacks just record what was asked. Nothing is written back to the configuration, so a
    // click does not change the selected or checked keys until a test sets them itself.
    OrvantaTreeViewConfig base()
    {
        OrvantaTreeViewConfig c;
        c.nodes = regions();
        c.onSelected = [this](const OrvantaTreeNodeData &d) { selected.append(d.key); };
        c.onCheckChanged = [this](const OrvantaTreeNodeData &d, bool v) { checks.append({d.key, v}); };
        return c;
    }

    OrvantaTreeView view;
    QStringList selected;
    QList<std::pair<QString, bool>> checks;
};

// Loading takes precedence over the empty message. With neither set, an empty tree still counts as
// rows.
TEST_F(TreeViewTest, EmptyLoadingAndMessage)
{
    OrvantaTreeViewConfig c;
    view.setConfig(c);
    EXPECT_EQ(view.contentKind(), QStringLiteral("rows"));
    EXPECT_TRUE(view.visibleKeys().isEmpty());
    c.emptyMessage = QStringLiteral("Нет данных");
    view.setConfig(c);
    EXPECT_EQ(view.contentKind(), QStringLiteral("message"));
    c.loading = true;
    view.setConfig(c);
    EXPECT_EQ(view.contentKind(), QStringLiteral("busy"));
}

// A single root is opened by the view, but once. After the user closes it, handing over the same
// tree leaves it closed; a different sole root, r2 here, is opened afresh.
TEST_F(TreeViewTest, SoleRootOpensAndKeepsUserCollapse)
{
    OrvantaTreeViewConfig c = base();
    c.nodes = {regions().first()};
    view.setConfig(c);
    EXPECT_EQ(view.visibleKeys(), (QStringList{"r1", "d1", "d2"}));
    view.clickRow("r1", OrvantaTreeView::Region::expander);
    EXPECT_EQ(view.visibleKeys(), QStringList{"r1"});
    view.setConfig(c);
    EXPECT_EQ(view.visibleKeys(), QStringList{"r1"});
    c.nodes = {regions().last()};
    view.setConfig(c);
    EXPECT_EQ(view.visibleKeys(), (QStringList{"r2", "o4"}));
}

TEST_F(TreeViewTest, PathToSelectionIsRevealedAfterFrameAndAgainOnRebuild)
{
    OrvantaTreeViewConfig c = base();
    c.selectedKey = QStringLiteral("o2");
    view.setConfig(c);
    // Nothing is revealed yet: with two roots neither opens by itself, and the path to o2 waits
    // for the next frame.
    EXPECT_EQ(view.visibleKeys(), (QStringList{"r1", "r2"}));
    processFrames();
    EXPECT_EQ(view.visibleKeys(), (QStringList{"r1", "d1", "o1", "o2", "d2", "r2"}));
    EXPECT_TRUE(view.rowFor("o2")->selected);
    // Only the ancestors r1 and d1 are opened for the selection. The selected node itself is not
    // marked as expanded.
    EXPECT_FALSE(view.expandedKeys().contains("o2"));
    view.clickRow("r1", OrvantaTreeView::Region::expander);
    EXPECT_EQ(view.visibleKeys(), (QStringList{"r1", "r2"}));
    // Another rebuild with the same selected key reveals the path again, even though the user had
    // just closed r1.
    view.setConfig(c);
    processFrames();
    EXPECT_TRUE(view.expandedKeys().contains("r1"));
}

TEST_F(TreeViewTest, SearchFiltersHighlightsAndRestoresExpansion)
{
    OrvantaTreeViewConfig c = base();
    c.showSearch = true;
    view.setConfig(c);
    // Opening r2 first gives the search a state worth restoring: r1, r2, o4.
    view.clickRow("r2", OrvantaTreeView::Region::expander);
    const QStringList before = view.visibleKeys();

    // The spaces are trimmed and letter case is ignored, so this finds "Поликлиника №1" as well as
    // "Больница ПОЛИ".
    view.setSearchText(QStringLiteral("  ПОЛИ "));
    EXPECT_TRUE(view.isFilterActive());
    // r1 does not match: only its matching branch, drawn expanded; r2's match
    // is in the middle of a title, in capitals.
    EXPECT_EQ(view.visibleKeys(), (QStringList{"r1", "d1", "o1", "o2", "r2", "o4"}));
    // While filtering, rows are drawn open without touching the stored expansion, which is how
    // clearing the text brings back the earlier rows.
    EXPECT_TRUE(view.rowFor("r1")->drawnExpanded);
    EXPECT_FALSE(view.expandedKeys().contains("r1"));
    // Highlights are pairs of start and length within the title. In "Детская поликлиника" the
    // match comes after seven letters and a space, hence 8 and 4.
    EXPECT_EQ(view.rowFor("o1")->highlights, (QList<std::pair<int, int>>{{0, 4}}));
    EXPECT_EQ(view.rowFor("o2")->highlights, (QList<std::pair<int, int>>{{8, 4}}));

    // A matching parent lists its whole subtree.
    view.setSearchText(QStringLiteral("городская"));
    // The match is d1, so o1 and o2 are listed although their own titles lack the text. Its parent
    // r1 is there to lead to it, and d2 is dropped.
    EXPECT_EQ(view.visibleKeys(), (QStringList{"r1", "d1", "o1", "o2"}));

    view.setSearchText(QStringLiteral("нет такого"));
    EXPECT_TRUE(view.visibleKeys().isEmpty());
    EXPECT_EQ(view.contentKind(), QStringLiteral("rows"));

    view.setSearchText(QString());
    EXPECT_EQ(view.visibleKeys(), before);
}

TEST_F(TreeViewTest, HighlightOccurrencesDoNotOverlap)
{
    OrvantaTreeViewConfig c = base();
    c.showSearch = true;
    c.nodes = {n("a", "ааа"), n("b", "поли-поли")};
    view.setConfig(c);
    view.setSearchText(QStringLiteral("аа"));
    // The search goes on after the end of a match: letters 0 and 1 are taken, and the one letter
    // left cannot match again.
    EXPECT_EQ(view.rowFor("a")->highlights, (QList<std::pair<int, int>>{{0, 2}}));
    view.setSearchText(QStringLiteral("поли"));
    // The hyphen sits at index 4, so the second match starts at 5.
    EXPECT_EQ(view.rowFor("b")->highlights, (QList<std::pair<int, int>>{{0, 4}, {5, 4}}));
    // Without the search field shown there is no filtering at all.
    c.showSearch = false;
    // The search text is still set in the view, but it has no effect while the field is hidden.
    view.setConfig(c);
    EXPECT_FALSE(view.isFilterActive());
}

TEST_F(TreeViewTest, SelectionModes)
{
    struct Case {
        OrvantaTreeSelectionMode mode;
        QStringList expected;
    };
    for (const Case &tc : {Case{OrvantaTreeSelectionMode::anyNode, {"r1", "o3"}}, Case{OrvantaTreeSelectionMode::leavesOnly, {"o3"}}}) {
        selected.clear();
        // A new view for each mode, since the expansion kept by a used one would change what the
        // first click does.
        OrvantaTreeView v;
        OrvantaTreeViewConfig c = base();
        c.selectionMode = tc.mode;
        v.setConfig(c);
        // In both modes a click on a parent's title opens it. It is also reported as a selection
        // just in anyNode, so leavesOnly ends with o3 alone.
        v.clickRow("r1", OrvantaTreeView::Region::title); // expands and maybe selects
        EXPECT_TRUE(v.expandedKeys().contains("r1"));
        v.clickRow("d2", OrvantaTreeView::Region::expander); // never selects
        v.clickRow("o3", OrvantaTreeView::Region::title);
        EXPECT_EQ(selected, tc.expected);
    }
    // A double click on a plain leaf with no double-click action counts as one click.
    OrvantaTreeViewConfig c = base();
    c.nodes = {n("x", "лист")};
    view.setConfig(c);
    selected.clear();
    QWidget *vp = view.rowsViewport();
    view.resize(300, 200);
    view.show();
    processFrames();
    const QPoint p = view.rowRect("x").center() + QPoint(60, 0);
    const QPointF global = vp->mapToGlobal(p);
    // Qt delivers a double click as press, release, double-click, release, with the third event in
    // place of a second press. A view that treated that event as a press would select the leaf
    // twice.
    QMouseEvent press(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &press);
    QApplication::sendEvent(vp, &release);
    QApplication::sendEvent(vp, &dbl);
    QApplication::sendEvent(vp, &release);
    EXPECT_EQ(selected, QStringList{"x"});
}

TEST_F(TreeViewTest, DoubleClickActions)
{
    QStringList leaf;
    QStringList any;
    OrvantaTreeViewConfig c = base();
    c.onLeafDoubleTap = [&](const OrvantaTreeNodeData &d) { leaf.append(d.key); };
    view.setConfig(c);
    view.doubleClickRow("r1");
    EXPECT_TRUE(leaf.isEmpty());
    // The row of o4 exists only while r2 is open.
    view.clickRow("r2", OrvantaTreeView::Region::expander);
    view.doubleClickRow("o4");
    EXPECT_EQ(leaf, QStringList{"o4"});
    // Once this action is set it takes double clicks on parents and leaves alike, and the leaf
    // action is no longer called: its list still has the single o4.
    c.onNodeDoubleTap = [&](const OrvantaTreeNodeData &d) { any.append(d.key); };
    view.setConfig(c);
    view.doubleClickRow("r1");
    view.doubleClickRow("o4");
    EXPECT_EQ(any, (QStringList{"r1", "o4"}));
    EXPECT_EQ(leaf, QStringList{"o4"});
}

TEST_F(TreeViewTest, CascadeChecks)
{
    OrvantaTreeViewConfig c = base();
    c.showCheckboxes = true;
    c.cascadeCheckboxes = true;
    c.emphasizeChecked = true;
    c.nodes = {n("p", "Три листа", {n("a", "A"), n("b", "B"), n("c", "C")})};
    struct Case {
        QSet<QString> checked;
        // No value means that some leaves are checked and some are not.
        std::optional<bool> box;
        bool boxClick;
        bool titleClick;
    };
    // A partly checked parent is where the two regions differ: its box asks to clear, its title
    // asks to check. With all three leaves checked both ask to clear, and with none both ask to
    // check.
    const QList<Case> cases = {
        {{"a"}, std::nullopt, false, true},
        {{"a", "b", "c"}, true, false, false},
        {{}, false, true, true},
    };
    for (const Case &tc : cases) {
        c.checkedKeys = tc.checked;
        view.setConfig(c);
        const OrvantaTreeRow *row = view.rowFor("p");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->box, OrvantaTreeRow::Box::cascade);
        EXPECT_EQ(row->boxValue, tc.box);
        // A parent is emphasised when all its leaves are checked, not for a part of them.
        EXPECT_EQ(row->bold, tc.checked.size() == 3);
        checks.clear();
        // The owner does not apply the change in between, so both clicks start from the same
        // checked keys and can be compared.
        view.clickRow("p", OrvantaTreeView::Region::checkbox);
        view.clickRow("p", OrvantaTreeView::Region::title);
        ASSERT_EQ(checks.size(), 2);
        EXPECT_EQ(checks[0], (std::pair<QString, bool>{"p", tc.boxClick}));
        EXPECT_EQ(checks[1], (std::pair<QString, bool>{"p", tc.titleClick}));
        EXPECT_TRUE(view.expandedKeys().contains("p")); // the title does not collapse it
    }
    // Leaves toggle from their own state; the owner's keys for a cascade tick.
    c.checkedKeys = {"b"};
    view.setConfig(c);
    checks.clear();
    // For a leaf the title and the box act alike and ask for the opposite of its state: b is
    // checked and asks for false, a is not and asks for true.
    view.clickRow("b", OrvantaTreeView::Region::title);
    view.clickRow("a", OrvantaTreeView::Region::checkbox);
    EXPECT_EQ(checks, (QList<std::pair<QString, bool>>{{"b", false}, {"a", true}}));
    EXPECT_TRUE(view.rowFor("b")->bold);
    EXPECT_EQ(view.checkLeafKeysUnder("p"), (QStringList{"a", "b", "c"}));
    // With checkboxes shown, a click on a title toggles the check and is not reported as a
    // selection.
    EXPECT_TRUE(selected.isEmpty());
}

TEST_F(TreeViewTest, DisabledBoxesShowTickedAndIgnoreClicks)
{
    OrvantaTreeViewConfig c = base();
    c.showCheckboxes = true;
    c.cascadeCheckboxes = true;
    c.checkboxesEnabled = false;
    view.setConfig(c);
    view.clickRow("r2", OrvantaTreeView::Region::expander);
    for (const QString &key : {QStringLiteral("r2"), QStringLiteral("o4")}) {
        // No key is checked in the configuration, yet disabled boxes are drawn ticked, on the
        // parent and on the leaf.
        EXPECT_EQ(view.rowFor(key)->boxValue, std::optional<bool>(true));
        view.clickRow(key, OrvantaTreeView::Region::checkbox);
        view.clickRow(key, OrvantaTreeView::Region::title);
    }
    EXPECT_TRUE(checks.isEmpty());
    // Without cascade a parent has no box.
    c.cascadeCheckboxes = false;
    view.setConfig(c);
    EXPECT_EQ(view.rowFor("r2")->box, OrvantaTreeRow::Box::none);
}

TEST_F(TreeViewTest, LazyLoadingSuccessEmptyAndFailure)
{
    // Keeps the completion callback so that the load stays open until the test calls it.
    std::function<void()> pending;
    QString asked;
    OrvantaTreeViewConfig c = base();
    c.selectionMode = OrvantaTreeSelectionMode::leavesOnly;
    // Two roots, so that neither is opened by the rule for a sole root.
    c.nodes = {n("lazy", "Ленивый", {}, true), n("other", "Другой", {}, true)};
    c.onLoadChildren = [&](const QString &key, std::function<void()> done) {
        asked = key;
        pending = std::move(done);
    };
    view.setConfig(c);
    // A click on the title of an unloaded lazy node loads it and selects it.
    view.clickRow("lazy", OrvantaTreeView::Region::title);
    EXPECT_EQ(asked, QStringLiteral("lazy"));
    // Selected even in leavesOnly mode: without loaded children the lazy node counts as a leaf.
    EXPECT_EQ(selected, QStringList{"lazy"});
    EXPECT_TRUE(view.rowFor("lazy")->loading);
    view.clickRow("lazy", OrvantaTreeView::Region::expander); // busy cell does not react
    EXPECT_EQ(view.loadingKey(), std::optional<QString>("lazy"));

    // The owner rebuilds with the children, then the load ends.
    c.nodes[0].children = {n("kid", "Ребёнок")};
    view.setConfig(c);
    pending();
    EXPECT_FALSE(view.loadingKey().has_value());
    processFrames();
    EXPECT_EQ(view.visibleKeys(), (QStringList{"lazy", "kid", "other"}));

    // A load that brings nothing (or fails) leaves the chevron, collapsed.
    view.clickRow("other", OrvantaTreeView::Region::expander);
    EXPECT_TRUE(view.rowFor("other")->loading);
    // Done without new children: the busy mark goes and the node stays closed, but it keeps its
    // chevron and can still be expanded.
    pending();
    processFrames();
    EXPECT_FALSE(view.rowFor("other")->loading);
    EXPECT_FALSE(view.rowFor("other")->drawnExpanded);
    EXPECT_TRUE(view.rowFor("other")->expandable);
}

TEST_F(TreeViewTest, PointerRegionsOfARow)
{
    OrvantaTreeViewConfig c = base();
    c.showCheckboxes = true;
    c.cascadeCheckboxes = true;
    view.setConfig(c);
    view.resize(320, 300);
    view.show();
    processFrames();
    QWidget *vp = view.rowsViewport();
    // Taken once and used for all the clicks. Opening r2 does not move it, as its children appear
    // below it.
    const QRect r = view.rowRect("r2");
    auto click = [&](const QPoint &p) {
        const QPointF global = vp->mapToGlobal(p);
        QMouseEvent press(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &press);
        QApplication::sendEvent(vp, &release);
    };
    // The expander of a depth-0 row starts at the 4-pixel base indent.
    EXPECT_EQ(view.regionAt("r2", QPoint(r.left() + 5, r.center().y())), OrvantaTreeView::Region::expander);
    // Two pixels in is still within the indent, which belongs to the title, while five pixels in
    // is past it. The checkbox sits at the right edge of the row.
    EXPECT_EQ(view.regionAt("r2", QPoint(r.left() + 2, r.center().y())), OrvantaTreeView::Region::title);
    EXPECT_EQ(view.regionAt("r2", QPoint(r.right() - 5, r.center().y())), OrvantaTreeView::Region::checkbox);
    click(QPoint(r.left() + 10, r.center().y()));
    EXPECT_TRUE(view.expandedKeys().contains("r2"));
    // The expander reports no selection, and the box click below reports true because nothing
    // under r2 is checked.
    EXPECT_TRUE(selected.isEmpty());
    click(QPoint(r.right() - 5, r.center().y()));
    EXPECT_EQ(checks, (QList<std::pair<QString, bool>>{{"r2", true}}));
    EXPECT_GE(r.height(), 28);
}

TEST_F(TreeViewTest, ExpandedKeysOfRemovedNodesArePruned)
{
    OrvantaTreeViewConfig c = base();
    view.setConfig(c);
    view.clickRow("r2", OrvantaTreeView::Region::expander);
    c.nodes = {regions().first()};
    // A second root keeps the sole-root rule out of this test, so the expanded keys reflect
    // nothing but the removal of r2.
    c.nodes.append(n("r3", "Новый"));
    view.setConfig(c);
    EXPECT_FALSE(view.expandedKeys().contains("r2"));
}

} // namespace
