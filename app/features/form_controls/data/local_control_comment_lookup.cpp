/*
 * Finds a form's table and its row titles in the year's main database for the comment generator.
 * findTable resolves the form first and then the table within it, both through lists of candidate
 * spellings, and its result carries the table id and fixed sizes that rowTitle needs.
 */
#include "features/form_controls/data/local_control_comment_lookup.h"

#include "core/database/local_database.h"
#include "shared/services/formula/form_table_name_lookup.h"

std::optional<ControlCommentTableMeta> LocalControlCommentLookup::findTable(const QString &form,
                                                                            const QString &tableInner)
{
    if (form.isEmpty() || tableInner.isEmpty())
        return std::nullopt;
    std::optional<qint64> formId;
    // Candidates are tried in their given order and the first one with a matching form wins, so an
    // earlier spelling takes precedence.
    for (const QString &candidate : formNameLookupCandidates(form)) {
        const SqlRows rows = _database.rawQuery(
            QStringLiteral("SELECT id FROM forms WHERE UPPER(TRIM(form_name)) = ? LIMIT 1"), {candidate});
        if (!rows.isEmpty()) {
            formId = rows.first().toInt("id");
            break;
        }
    }
    if (!formId)
        return std::nullopt;
    const QStringList tables = tableNameLookupCandidates(tableInner);
    if (tables.isEmpty())
        return std::nullopt;
    // The form id binds the first placeholder and the table names fill the IN list, so the id must
    // lead.
    QVariantList args{*formId};
    for (const QString &t : tables)
        args.append(t);
    const SqlRows rows = _database.rawQuery(
        QStringLiteral("SELECT t.id, t.fixed_rows, t.fixed_columns, "
                       "(SELECT COUNT(*) FROM table_columns c WHERE c.table_id = t.id) AS col_cnt, "
                       "(SELECT COUNT(*) FROM table_rows r WHERE r.table_id = t.id) AS row_cnt "
                       "FROM form_tables t WHERE t.form_id = ? AND UPPER(TRIM(t.table_name)) IN (")
            + sqlInPlaceholders(int(tables.size())) + QStringLiteral(") LIMIT 1"),
        args);
    if (rows.isEmpty())
        return std::nullopt;
    const SqlRow &r = rows.first();
    // Filled by position with rows before columns, the reverse of the resolver call in rowTitle,
    // which takes columns first.
    return ControlCommentTableMeta{r.toInt("id"), r.toInt("fixed_rows"), r.toInt("fixed_columns"), r.toInt("col_cnt"),
                                   r.toInt("row_cnt")};
}

QString LocalControlCommentLookup::rowTitle(const ControlCommentTableMeta &table, int dataRow)
{
    return _titles.resolveRowTitle(int(table.fixedColumns), int(table.fixedRows), dataRow, table.tableId);
}
