#include "features/summary_reports/data/local_summary_reports_repository.h"

#include "features/summary_reports/data/summary_reports_wire.h"

SummaryReport LocalSummaryReportsRepository::fromRow(const SqlRow &row)
{
    SummaryReport r;
    r.id = row.toInt("id");
    r.title = row.toString("title");
    r.orvanta1Id = row.toString("orvanta_1_id");
    r.includeAdministration =
        parseIncludeAdministrationJson(row.toOptString("include_administration").value_or(QStringLiteral("[]")));
    r.sort = row.toInt("sort");
    r.needRecalc = row.toInt("need_recalc", 1) != 0;
    if (const auto recalc = row.toOptInt("date_recalc"))
        r.dateRecalc = QDateTime::fromMSecsSinceEpoch(*recalc);
    r.dateUpdate = QDateTime::fromMSecsSinceEpoch(row.toInt("date_update", 0));
    r.useForCalculatedForms = row.toInt("use_for_calculated_forms", 0) != 0;
    return r;
}

QList<SummaryReport> LocalSummaryReportsRepository::loadAll(bool) const
{
    QList<SummaryReport> out;
    for (const SqlRow &row : _main->rawQuery(QStringLiteral(
             "SELECT id, title, orvanta_1_id, include_administration, sort, need_recalc, date_recalc, date_update, "
             "use_for_calculated_forms FROM summary_reports ORDER BY sort, id")))
        out.append(fromRow(row));
    return out;
}
