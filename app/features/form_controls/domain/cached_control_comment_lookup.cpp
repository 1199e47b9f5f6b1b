/*
 * Answers from two hash tables first and asks the wrapped look-up only for a key it has not met,
 * storing the answer before returning it.
 */
#include "features/form_controls/domain/cached_control_comment_lookup.h"

std::optional<ControlCommentTableMeta> CachedControlCommentLookup::findTable(const QString &form,
                                                                             const QString &tableInner)
{
    const QPair<QString, QString> key(form, tableInner);
    if (auto it = _tables.constFind(key); it != _tables.constEnd())
        return *it;
    const auto found = _source.findTable(form, tableInner);
    // A table that was not found is stored too, so repeated questions about it stay off the
    // source.
    _tables.insert(key, found);
    return found;
}

QString CachedControlCommentLookup::rowTitle(const ControlCommentTableMeta &table, int dataRow)
{
    const QPair<qint64, int> key(table.tableId, dataRow);
    if (auto it = _titles.constFind(key); it != _titles.constEnd())
        return *it;
    const QString title = _source.rowTitle(table, dataRow);
    _titles.insert(key, title);
    return title;
}
