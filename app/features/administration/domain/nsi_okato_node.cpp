/*
 * Maps a classifier row to a node by column name, with absent values becoming empty text.
 */
#include "features/administration/domain/nsi_okato_node.h"

NsiOkatoNode NsiOkatoNode::fromRow(const NsiDictionaryRow &row)
{
    return {row.textOf(QStringLiteral("ID")), row.textOf(QStringLiteral("S_CODE")),
            row.textOf(QStringLiteral("S_NAME")), row.textOf(QStringLiteral("N_TYPE"))};
}
