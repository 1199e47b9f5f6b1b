#include "shared/app/route_names.h"

#include "core/router/orvanta_router.h"
#include "shared/app/app_context.h"

namespace RouteNames {

QString summaryReportTable(qint64 summaryReportId, qint64 tableId, bool returnToCalculatedForms)
{
    QString path = QStringLiteral("/summary-reports/table/%1/%2").arg(summaryReportId).arg(tableId);
    if (returnToCalculatedForms)
        path += QStringLiteral("?return=calculated-forms");
    return path;
}

QString summaryReportForms(qint64 summaryReportId)
{
    return QStringLiteral("/summary-reports/%1/forms").arg(summaryReportId);
}

QString indicatorMethodologyEditor(qint64 methodologyId)
{
    return QStringLiteral("/indicator-methodologies/%1/editor").arg(methodologyId);
}

QString formTableFill(qint64 organisationId, qint64 tableId)
{
    return QStringLiteral("/form-data-entry/table/%1/%2").arg(organisationId).arg(tableId);
}

} // namespace RouteNames

void orvantaOpenScreen(const AppContext &context, const QString &path)
{
    if (OrvantaRouter *router = context.router())
        router->push(path);
}
