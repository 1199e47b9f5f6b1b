/*
 * Converts, compares and narrows organisation trees by plain recursion, building new lists and
 * leaving the trees passed in unchanged. Filtering keeps a tree shape, while the selection
 * functions flatten it to leaves, sharing one set of seen ids so that a leaf is listed once, where
 * it is first met.
 */
#include "shared/data/organisation_tree.h"

namespace {

void collectLeaves(const OrganisationTreeNode &node, QList<OrganisationTreeNode> &out, QSet<qint64> &seen)
{
    if (node.isLeaf()) {
        if (!seen.contains(node.id)) {
            seen.insert(node.id);
            out.append(node);
        }
        return;
    }
    for (const OrganisationTreeNode &c : node.children)
        collectLeaves(c, out, seen);
}

// A chosen node brings in all leaves below it, so the walk does not look for further choices
// there; choosing both a parent and its child gives the same result as the parent alone.
void walkSelection(const QList<OrganisationTreeNode> &nodes, const QSet<qint64> &selected,
                   QList<OrganisationTreeNode> &out, QSet<qint64> &seen)
{
    for (const OrganisationTreeNode &n : nodes) {
        if (selected.contains(n.id))
            collectLeaves(n, out, seen);
        else
            walkSelection(n.children, selected, out, seen);
    }
}

} // namespace

OrganisationTreeNode OrganisationTreeNode::fromTreeNode(const AdministrationTreeNode &node)
{
    OrganisationTreeNode n{node.record.id, node.record.title, node.record.medicalType, {}};
    for (const AdministrationTreeNode &child : node.children)
        n.children << fromTreeNode(child);
    return n;
}

// Order counts: the same children in another sequence make the nodes unequal.
bool OrganisationTreeNode::operator==(const OrganisationTreeNode &other) const
{
    if (id != other.id || title != other.title || medicalType != other.medicalType
        || children.size() != other.children.size())
        return false;
    for (qsizetype i = 0; i < children.size(); ++i)
        if (!(children[i] == other.children[i]))
            return false;
    return true;
}

QList<OrganisationTreeNode> filterOrganisationTree(const QList<OrganisationTreeNode> &roots,
                                                   const QSet<qint64> &allowedIds)
{
    QList<OrganisationTreeNode> out;
    for (const OrganisationTreeNode &n : roots) {
        QList<OrganisationTreeNode> children = filterOrganisationTree(n.children, allowedIds);
        // A node that is not allowed is replaced by its surviving children, one level up: from A
        // over B over C with A and C allowed, C ends directly under A.
        if (allowedIds.contains(n.id))
            out.append(OrganisationTreeNode{n.id, n.title, n.medicalType, std::move(children)});
        else
            out.append(children);
    }
    return out;
}

QList<OrganisationTreeNode> organisationLeavesUnderSelection(const QList<OrganisationTreeNode> &roots,
                                                             const QSet<qint64> &selectedIds)
{
    QList<OrganisationTreeNode> out;
    QSet<qint64> seen;
    walkSelection(roots, selectedIds, out, seen);
    return out;
}
