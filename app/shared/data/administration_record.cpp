#include "shared/data/administration_record.h"

SummaryAdminNode SummaryAdminNode::fromTreeNode(const AdministrationTreeNode &node)
{
    SummaryAdminNode s{node.record.id, node.record.title, {}};
    for (const auto &child : node.children)
        s.children << fromTreeNode(child);
    return s;
}
