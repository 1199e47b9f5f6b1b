#pragma once

#include <QString>

class AppContext;

// The paths the program builds with ids in them. Ids are decimal integers.
namespace RouteNames {

// "/summary-reports/table/<id>/<table>", with "?return=calculated-forms"
// when opened from the calculated forms.
QString summaryReportTable(qint64 summaryReportId, qint64 tableId, bool returnToCalculatedForms = false);
// "/summary-reports/<id>/forms"
QString summaryReportForms(qint64 summaryReportId);
// "/indicator-methodologies/<id>/editor"
QString indicatorMethodologyEditor(qint64 methodologyId);
// "/form-data-entry/table/<organisation>/<table>"
QString formTableFill(qint64 organisationId, qint64 tableId);

} // namespace RouteNames

// Pushes the path onto the program's router, so the screen below stays and
// Back returns to it. Nothing happens without a router in the context.
void orvantaOpenScreen(const AppContext &context, const QString &path);
