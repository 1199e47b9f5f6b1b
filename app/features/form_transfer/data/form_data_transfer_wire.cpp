/*
 * Reads lists of ids and names out of JSON answers and spells the routes they come from. The
 * readers of forms and tables share one helper and differ only in the keys they pass.
 */
#include "features/form_transfer/data/form_data_transfer_wire.h"
#include "shared/data/json.h"

namespace {

QList<TransferCatalogItem> itemsOf(const Json &answer, const char *listKey, const char *nameKey)
{
    QList<TransferCatalogItem> out;
    const Json *list = json::member(answer, listKey);
    // A missing list, or a value that is not an array, gives an empty result and no failure, so
    // callers cannot tell it from an empty catalogue.
    if (!list || !list->is_array())
        return out;
    for (const Json &item : *list)
        if (item.is_object())
            out.append({json::lenientInt(item, "id", 0), json::strictString(item, nameKey).trimmed()});
    return out;
}

} // namespace

std::optional<qint64> tableIdFromLookupAnswer(const Json &answer)
{
    return json::lenientInt(answer, "tableId", 0);
}

QList<TransferCatalogItem> transferFormsFromAnswer(const Json &answer)
{
    return itemsOf(answer, "forms", "formName");
}

QList<TransferCatalogItem> transferTablesFromAnswer(const Json &answer)
{
    return itemsOf(answer, "tables", "tableName");
}

namespace form_data_transfer_paths {

QString tableLookup() { return QStringLiteral("/form-data-entry/tables/lookup"); }
QString reportForms() { return QStringLiteral("/report-forms"); }
QString reportFormTables(qint64 formId)
{
    // Form 7 gives "/report-forms/7/tables".
    return QStringLiteral("/report-forms/") + QString::number(formId) + QStringLiteral("/tables");
}

} // namespace form_data_transfer_paths
