/*
 * Filters, flattens and compares the organisation tree by recursion, building new lists and
 * leaving the input nodes as they are. Leaves are gathered in two stages: one walk goes down to
 * the selected nodes, and from there a second takes everything beneath them. Both stages share one
 * set of seen ids, so the result has no repeats.
 */
#include "features/form_data_entry/data/form_data_admin_node.h"

namespace {

void collectLeaves(const FormDataAdminNode &node, QList<FormDataAdminNode> &out, QSet<qint64> &seen)
{
    if (node.isLeaf()) {
        if (!seen.contains(node.id)) {
            seen.insert(node.id);
            out.append(node);
        }
        return;
    }
    for (const FormDataAdminNode &c : node.children)
        collectLeaves(c, out, seen);
}

void walkSelection(const QList<FormDataAdminNode> &nodes, const QSet<qint64> &selected, QList<FormDataAdminNode> &out,
                   QSet<qint64> &seen)
{
    // Below a selected node the selection is not consulted again; below any other node the search
    // goes on.
    for (const FormDataAdminNode &n : nodes) {
        if (selected.contains(n.id))
            collectLeaves(n, out, seen);
        else
            walkSelection(n.children, selected, out, seen);
    }
}

} // namespace

bool FormDataAdminNode::operator==(const FormDataAdminNode &other) const
{
    if (id != other.id || title != other.title || medicalType != other.medicalType
        || children.size() != other.children.size())
        return false;
    // The sizes are equal by now, so one index serves both lists.
    for (qsizetype i = 0; i < children.size(); ++i)
        if (!(children[i] == other.children[i]))
            return false;
    return true;
}

QList<FormDataAdminNode> filterFormDataAdminTreeByAllowedIds(const QList<FormDataAdminNode> &roots,
                                                             const QSet<qint64> &allowedIds)
{
    QList<FormDataAdminNode> out;
    for (const FormDataAdminNode &n : roots) {
        QList<FormDataAdminNode> children = filterFormDataAdminTreeByAllowedIds(n.children, allowedIds);
        if (allowedIds.contains(n.id)) {
            FormDataAdminNode kept{n.id, n.title, n.medicalType, std::move(children)};
            out.append(std::move(kept));
        } else {
            // With 1 over 2 over 3 and {1, 3} allowed, 2 is replaced by its list [3], and 3 ends
            // up directly under 1.
            out.append(children);
        }
    }
    return out;
}

QList<FormDataAdminNode> formDataAdminLeavesUnderSelection(const QList<FormDataAdminNode> &roots,
                                                           const QSet<qint64> &selectedIds)
{
    QList<FormDataAdminNode> out;
    QSet<qint64> seen;
    walkSelection(roots, selectedIds, out, seen);
    return out;
}
