/*
 * Builds the lists for calculated forms straight from SQL on the main database: the forms flagged
 * as calculated, the summary reports flagged for them, and the tables of one form. Each call reads
 * afresh and keeps nothing between calls. Each ORDER BY ends with id, so rows with an equal sort
 * or name still come in a fixed order.
 */
#include "features/calculated_forms/data/local_calculated_forms_repository.h"

#include "core/database/record_lookup.h"

QList<CalculatedFormsFormRow> LocalCalculatedFormsRepository::loadCalculatedForms()
{
    QList<CalculatedFormsFormRow> out;
    for (const SqlRow &row : _main->rawQuery(QStringLiteral(
             "SELECT id, form_name, title, sort FROM forms WHERE calculated <> 0 ORDER BY sort, id")))
        out.append({row.toInt("id"), row.toString("form_name"), row.toString("title"), row.toInt("sort")});
    return out;
}

QList<CalculatedFormsSummaryRow> LocalCalculatedFormsRepository::loadSummaryReportsForCalculatedForms()
{
    QList<CalculatedFormsSummaryRow> out;
    for (const SqlRow &row : _main->rawQuery(QStringLiteral(
             "SELECT id, title FROM summary_reports WHERE use_for_calculated_forms <> 0 ORDER BY sort, id")))
        out.append({row.toInt("id"), row.toString("title")});
    return out;
}

QList<CalculatedFormsTableRow> LocalCalculatedFormsRepository::loadTablesForForm(qint64 formId)
{
    // An unknown form must raise its error here; without this check it would look just like a form
    // that has no tables.
    requireRowWithId(*_main, QStringLiteral("forms"), formId, QStringLiteral("Форма с id=%1 не найдена").arg(formId));
    QList<CalculatedFormsTableRow> out;
    for (const SqlRow &row : _main->rawQuery(
             QStringLiteral("SELECT id, table_name, title FROM form_tables WHERE form_id = ? "
                            "ORDER BY table_name COLLATE NOCASE, id"),
             {formId}))
        out.append({row.toInt("id"), row.toString("table_name"), row.toString("title")});
    return out;
}
