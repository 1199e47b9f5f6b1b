/*
 * Holds the check that stops an import with no nodes, by throwing an invalid-argument AppError; a
 * non-empty list passes.
 */
#include "features/administration/data/administration_import_node.h"

#include "core/utils/app_error.h"

void requireImportNodes(const QList<AdministrationImportNode> &nodes)
{
    if (nodes.isEmpty())
        throw AppError::invalidArgument(QStringLiteral("nodes"),
                                        QStringLiteral("insertImportedTree: пустой список узлов"));
}
