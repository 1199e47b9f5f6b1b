/*
 * Turns flat institution type rows into a tree and resolves a chosen organisation, type or set of
 * nodes to organisation ids. Type rows are first grouped by parent and then walked down, with a
 * set of seen ids that keeps repeated ids and parent loops from recursing without end.
 * Organisations arrive as a finished tree, which is searched or walked directly. Display order is
 * by sort, then id, while the id lists follow ascending ids, either among siblings or over the
 * whole result.
 */
#include "features/indicators/data/indicators_flat_rows.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>

namespace indicators_flat {

namespace {

template <typename Row>
QHash<qint64, QList<Row>> groupedByParent(const QList<Row> &rows, QList<Row> &roots)
{
    QHash<qint64, QList<Row>> byParent;
    for (const Row &row : rows) {
        // A row whose parent is not among the rows is filed under a key that no walk from the
        // roots looks up, so it and its descendants stay out of the tree.
        if (row.parentId)
            byParent[*row.parentId].append(row);
        else
            roots.append(row);
    }
    auto order = [](QList<Row> &group) {
        std::stable_sort(group.begin(), group.end(), [](const Row &a, const Row &b) {
            // The id settles equal sort values, which makes the order independent of the order of
            // the rows.
            return a.sort != b.sort ? a.sort < b.sort : a.id < b.id;
        });
    };
    order(roots);
    for (auto &group : byParent)
        order(group);
    return byParent;
}

// Children by parent, each list ascending by id.
template <typename Row>
QHash<qint64, QList<qint64>> childIds(const QList<Row> &rows)
{
    QHash<qint64, QList<qint64>> out;
    for (const Row &row : rows)
        if (row.parentId)
            out[*row.parentId].append(row.id);
    for (auto &list : out)
        std::sort(list.begin(), list.end());
    return out;
}

template <typename Row>
QList<qint64> leavesUnder(const QList<Row> &rows, qint64 id)
{
    bool known = false;
    for (const Row &row : rows)
        if (row.id == id) {
            known = true;
            break;
        }
    // Without this check an unknown id would look like a node without children and be returned as
    // its own leaf.
    if (!known)
        return {};
    const QHash<qint64, QList<qint64>> children = childIds(rows);
    QList<qint64> out;
    QSet<qint64> seen; // a broken parent chain must not loop
    std::function<void(qint64)> walk = [&](qint64 node) {
        if (seen.contains(node))
            return;
        seen.insert(node);
        const auto it = children.constFind(node);
        // A node without children is a leaf, the starting node included. In a loop where 1 and 2
        // are each other's only child there is none, and the result is empty.
        if (it == children.constEnd() || it->isEmpty()) {
            out.append(node);
            return;
        }
        for (qint64 child : *it)
            walk(child);
    };
    walk(id);
    return out;
}

const OrganisationTreeNode *findOrganisation(const QList<OrganisationTreeNode> &nodes, qint64 id)
{
    for (const OrganisationTreeNode &n : nodes) {
        if (n.id == id)
            return &n;
        // The pointer leads into the caller's tree and holds only while that tree lives unchanged.
        if (const OrganisationTreeNode *found = findOrganisation(n.children, id))
            return found;
    }
    return nullptr;
}

// The subtree with siblings by ascending id: the order the store promises
// for the leaves under a node, unlike the tree's display order.
OrganisationTreeNode childrenById(const OrganisationTreeNode &node)
{
    OrganisationTreeNode out{node.id, node.title, node.medicalType, {}};
    // The children are copied and sorted level by level, so the caller's tree keeps its display
    // order.
    for (const OrganisationTreeNode &c : node.children)
        out.children.append(childrenById(c));
    std::stable_sort(out.children.begin(), out.children.end(),
                     [](const OrganisationTreeNode &a, const OrganisationTreeNode &b) { return a.id < b.id; });
    return out;
}

QList<qint64> idsOf(const QList<OrganisationTreeNode> &nodes)
{
    QList<qint64> out;
    out.reserve(nodes.size());
    for (const OrganisationTreeNode &n : nodes)
        out.append(n.id);
    return out;
}

} // namespace

QList<indicators::MedicalTypeTreeNode> medicalTypeTree(const QList<IndicatorsMedicalTypeFlatRow> &rows)
{
    QList<IndicatorsMedicalTypeFlatRow> roots;
    const auto byParent = groupedByParent(rows, roots);
    QSet<qint64> seen;
    std::function<QList<indicators::MedicalTypeTreeNode>(const QList<IndicatorsMedicalTypeFlatRow> &)> build =
        [&](const QList<IndicatorsMedicalTypeFlatRow> &group) {
            QList<indicators::MedicalTypeTreeNode> nodes;
            for (const IndicatorsMedicalTypeFlatRow &row : group) {
                if (seen.contains(row.id))
                    continue;
                // The id is marked before its children are built, so a row that names itself or an
                // ancestor as its child is skipped. A repeated id appears once, where the walk
                // meets it first.
                seen.insert(row.id);
                indicators::MedicalTypeTreeNode node{row.id, row.type, {}};
                if (auto it = byParent.constFind(row.id); it != byParent.constEnd())
                    node.children = build(*it);
                nodes.append(std::move(node));
            }
            return nodes;
        };
    // Building starts from the roots alone; types that are only parents of each other are never
    // reached and are left out.
    return build(roots);
}

QList<qint64> leafAdministrationIdsUnder(const QList<OrganisationTreeNode> &tree, qint64 id)
{
    const OrganisationTreeNode *node = findOrganisation(tree, id);
    if (!node)
        return {};
    // The found node is passed as a tree of its own with itself selected, so siblings elsewhere
    // play no part.
    return idsOf(organisationLeavesUnderSelection({childrenById(*node)}, {id}));
}

QList<qint64> hospitalIdsForMedicalTypeSubtree(const QList<OrganisationTreeNode> &tree,
                                               const QList<IndicatorsMedicalTypeFlatRow> &types, qint64 typeId)
{
    // Only leaf types count. For type 1 with children 2 and 3, organisations of type 2 or 3 match,
    // but not those of type 1 itself.
    const QList<qint64> leafTypes = leavesUnder(types, typeId);
    if (leafTypes.isEmpty())
        return {};
    const QSet<qint64> wanted(leafTypes.begin(), leafTypes.end());
    QList<qint64> out;
    std::function<void(const QList<OrganisationTreeNode> &)> walk = [&](const QList<OrganisationTreeNode> &nodes) {
        for (const OrganisationTreeNode &n : nodes) {
            if (wanted.contains(n.medicalType))
                out.append(n.id);
            // The walk goes on below a match as well, since organisations at every level are
            // compared, not just the leaves.
            walk(n.children);
        }
    };
    walk(tree);
    // The matches were collected in tree order, so the ascending order has to be made here.
    std::sort(out.begin(), out.end());
    return out;
}

QList<qint64> hospitalIdsUnderNodes(const QList<OrganisationTreeNode> &tree, const QList<qint64> &nodes)
{
    // The set folds repeated nodes into one before the leaves are looked up.
    QList<qint64> out = idsOf(organisationLeavesUnderSelection(tree, QSet<qint64>(nodes.begin(), nodes.end())));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace indicators_flat
