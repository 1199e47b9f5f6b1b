/*
 * Resolves a form name and a table name to the stored ids, names and fixed counts, or throws: a
 * name without candidates is a state error, one that matches no row a not-found error.
 */
#include "features/table_structure/data/local_axis_mutation_form_table_lookup.h"

#include "core/database/local_database.h"
#include "core/utils/app_error.h"
#include "shared/domain/axis_mutation_journal_store.h"
#include "shared/services/formula/form_table_name_lookup.h"

// The form is settled first, because the table is searched only within it. The first form
// candidate that is stored wins, even if the table then turns out to be missing there.
AxisMutationResolvedTable AxisMutationFormTableLookup::resolve(const QString &formName, const QString &tableName) const
{
    const QStringList formCandidates = formNameLookupCandidates(formName);
    if (formCandidates.isEmpty())
        throw AppError::state(QStringLiteral("Пустое имя формы"));
    AxisMutationResolvedTable out;
    bool found = false;
    for (const QString &c : formCandidates) {
        const auto rows = _database.rawQuery(
            QStringLiteral("SELECT id, form_name FROM forms WHERE UPPER(TRIM(form_name)) = ? LIMIT 1"), {c});
        if (!rows.isEmpty()) {
            out.formId = rows.first().toInt("id");
            out.formName = rows.first().toString("form_name").trimmed();
            found = true;
            break;
        }
    }
    if (!found)
        throw AppError(QStringLiteral("Форма «%1» не найдена в БД").arg(formName), AppError::Kind::NotFound);
    const QStringList tableCandidates = tableNameLookupCandidates(tableName);
    if (tableCandidates.isEmpty())
        throw AppError::state(QStringLiteral("Пустое имя таблицы"));
    // The form id must come before the table candidates, since values are bound in the order of
    // the placeholders.
    QVariantList args{out.formId};
    for (const QString &c : tableCandidates)
        args.append(c);
    const auto rows = _database.rawQuery(QStringLiteral("SELECT id, table_name, fixed_rows, fixed_columns\nFROM form_tables\n"
                                                        "WHERE form_id = ? AND UPPER(TRIM(table_name)) IN (%1)\nLIMIT 1\n")
                                             .arg(sqlInPlaceholders(int(tableCandidates.size()))),
                                         args);
    if (rows.isEmpty())
        throw AppError(QStringLiteral("Таблица «%1» формы «%2» не найдена в БД").arg(tableName, out.formName),
                       AppError::Kind::NotFound);
    // The names returned are the stored spellings, trimmed, not those passed in.
    out.tableId = rows.first().toInt("id");
    out.tableName = rows.first().toString("table_name").trimmed();
    out.fixedRows = rows.first().toInt("fixed_rows");
    out.fixedColumns = rows.first().toInt("fixed_columns");
    return out;
}

// Compares the names alone by the journal's rule and does not ask whether either form is stored.
bool AxisMutationFormTableLookup::formNamesMatch(const QString &a, const QString &b)
{
    return axisMutationFormNamesMatch(a, b);
}

bool AxisMutationFormTableLookup::tableNamesMatch(const QString &a, const QString &b)
{
    return axisMutationTableNamesMatch(a, b);
}
