/*
 * Filters and sorts a copy of the form list, then builds one node per remaining form and asks the
 * callback for that form's tables. The caller's list stays as it was.
 */
#include "features/form_data_entry/domain/form_tables_tree_form.h"

#include "core/utils/record_order.h"

#include <algorithm>

QList<FormTablesTreeForm> enteredFormTablesTreeForms(
    const QList<FormDataFormSummary> &forms,
    const std::function<std::optional<QList<FormDataTableSummary>>(qint64 formId)> &loaded)
{
    QList<FormDataFormSummary> entered = forms;
    entered.removeIf([](const FormDataFormSummary &f) { return f.calculated; });
    std::stable_sort(entered.begin(), entered.end(), [](const FormDataFormSummary &a, const FormDataFormSummary &b) {
        return compareBySortThenId(a.sort, a.id, b.sort, b.id) < 0;
    });
    QList<FormTablesTreeForm> nodes;
    for (const FormDataFormSummary &f : entered) {
        FormTablesTreeForm node{f.id, f.formName + QStringLiteral(" - ") + f.title, std::nullopt};
        // An empty callback counts as "not loaded", since calling an empty std::function throws.
        if (std::optional<QList<FormDataTableSummary>> tables = loaded ? loaded(f.id) : std::nullopt) {
            // The store lists tables without regard to case; the tree wants
            // the plain order of the texts.
            std::stable_sort(tables->begin(), tables->end(),
                             [](const FormDataTableSummary &a, const FormDataTableSummary &b) {
                                 // Names compare character by character, not as numbers, so "10"
                                 // comes before "2".
                                 return QString::compare(a.tableName, b.tableName, Qt::CaseSensitive) < 0;
                             });
            // Sets the list even when there are no tables, which keeps a loaded form without
            // tables apart from one not loaded yet.
            node.tables.emplace();
            for (const FormDataTableSummary &t : *tables)
                node.tables->append({t.id, t.tableName + QLatin1Char(' ') + t.title});
        }
        nodes.append(std::move(node));
    }
    return nodes;
}
