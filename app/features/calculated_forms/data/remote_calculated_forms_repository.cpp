/*
 * Fetches each list with one GET through the borrowed client and hands the dereferenced answer to
 * a matching wire function for parsing. Nothing is kept between calls, so every load asks the
 * server again.
 */
#include "features/calculated_forms/data/remote_calculated_forms_repository.h"

#include "features/calculated_forms/data/calculated_forms_wire.h"
#include "shared/api/orvanta_api_client.h"

using namespace calculated_forms_wire;

QList<CalculatedFormsFormRow> RemoteCalculatedFormsRepository::loadCalculatedForms()
{
    return calculatedFormsFromAnswer(*_client.getValue(formsPath()));
}

QList<CalculatedFormsSummaryRow> RemoteCalculatedFormsRepository::loadSummaryReportsForCalculatedForms()
{
    // Unlike the other two loads, this one sends a parameter beside the path.
    return summaryReportsFromAnswer(
        *_client.getValue(summaryReportsPath(), {{QStringLiteral("forCalculatedForms"), QStringLiteral("1")}}));
}

QList<CalculatedFormsTableRow> RemoteCalculatedFormsRepository::loadTablesForForm(qint64 formId)
{
    return tablesFromAnswer(*_client.getValue(tablesPath(formId)));
}
