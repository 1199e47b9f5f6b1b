/*
 * Turns the flat administration rows into a forest, works out which leaves a selection stands for
 * and cuts the forest down to an allowed set of ids. Building groups pointers to the rows by
 * parent, sorts each group and descends from the group without a parent, so a row that no root
 * leads to never enters the result. Expansion and filtering work on the finished nodes and keep
 * their order.
 */
#include "features/summary_reports/domain/summary_admin_tree.h"

#include <algorithm>
#include <map>

namespace {

using Groups = std::map<std::optional<qint64>, QList<const SummaryAdminFlatRow *>>;

QList<SummaryAdminNode> childrenOf(const Groups &groups, const std::optional<qint64> &parent, QSet<qint64> &onPath)
{
    QList<SummaryAdminNode> out;
    const auto it = groups.find(parent);
    if (it == groups.end())
        return out;
    for (const SummaryAdminFlatRow *row : it->second) {
        // A cycle in the parent links would never end; its rows have no root
        // above them and are left out like any other orphan.
        if (onPath.contains(row->id))
            continue;
        // The set holds only the ids on the way from the root to this row, so the id is removed
        // again after the descent and does not affect the siblings that follow.
        onPath.insert(row->id);
        out.append(SummaryAdminNode{row->id, row->title, childrenOf(groups, row->id, onPath)});
        onPath.remove(row->id);
    }
    return out;
}

void addLeaves(const SummaryAdminNode &node, QList<qint64> &out, QSet<qint64> &seen)
{
    if (node.children.isEmpty()) {
        if (!seen.contains(node.id)) {
            seen.insert(node.id);
            out.append(node.id);
        }
        return;
    }
    for (const SummaryAdminNode &child : node.children)
        addLeaves(child, out, seen);
}

void walk(const SummaryAdminNode &node, const QSet<qint64> &selected, QList<qint64> &out, QSet<qint64> &seen)
{
    // A chosen node takes its whole subtree, so choices below it are not looked at: with 1 over 2
    // and 3, choosing {1, 3} gives 2, 3.
    if (selected.contains(node.id)) {
        addLeaves(node, out, seen);
        return;
    }
    for (const SummaryAdminNode &child : node.children)
        walk(child, selected, out, seen);
}

} // namespace

QList<SummaryAdminNode> buildSummaryAdminTree(const QList<SummaryAdminFlatRow> &rows)
{
    Groups groups;
    for (const SummaryAdminFlatRow &row : rows)
        groups[row.parentId].append(&row);
    for (auto it = groups.begin(); it != groups.end(); ++it)
        std::stable_sort(it->second.begin(), it->second.end(), [](const SummaryAdminFlatRow *a, const SummaryAdminFlatRow *b) {
            return a->sort != b->sort ? a->sort < b->sort : a->id < b->id;
        });
    QSet<qint64> onPath;
    return childrenOf(groups, std::nullopt, onPath);
}

QList<qint64> expandSelectedToLeafHospitalIds(const QList<SummaryAdminNode> &roots, const QSet<qint64> &selected)
{
    QList<qint64> out;
    QSet<qint64> seen;
    if (selected.isEmpty())
        return out;
    for (const SummaryAdminNode &root : roots)
        walk(root, selected, out, seen);
    return out;
}

QList<SummaryAdminNode> filterSummaryAdminTree(const QList<SummaryAdminNode> &roots, const QSet<qint64> &allowed)
{
    QList<SummaryAdminNode> out;
    for (const SummaryAdminNode &node : roots) {
        // Children are filtered first so that a dropped node can hand up what is left of them:
        // with A over B over C and only A and C allowed, C ends up directly under A.
        QList<SummaryAdminNode> children = filterSummaryAdminTree(node.children, allowed);
        if (allowed.contains(node.id))
            out.append(SummaryAdminNode{node.id, node.title, std::move(children)});
        else
            out.append(children);
    }
    return out;
}
