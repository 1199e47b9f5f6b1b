#pragma once

#include "core/database/local_database.h"
#include "shared/data/form_data_catalog_records.h"
#include "features/form_data_entry/domain/form_table_summary_breakdown.h"
#include "shared/data/form_table_layout_for_entry.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// One breakdown of a calculated table as the summary store asks it: the cell
// (0-based data column and row) and its kind, the table of the report, its
// layout, the report's organisations the caller may see and the title.
struct CalculatedTableBreakdownQuery {
    int dataColumn = 0;
    int dataRow = 0;
    FormTableSummaryBreakdownKind kind = FormTableSummaryBreakdownKind::cell;
    qint64 summaryReportId = 0;
    qint64 tableId = 0;
    int year = 0;
    FormTableLayoutForEntry layout;
    QList<SummaryIncludedHospital> hospitals;
    QString title;
};

// A calculated table's figures are no sums: its cells list whom their
// conditions select, which only the calculated forms know how to work out.
// They set the answer where they provide their stores and their routes; the
// summary store asks it on the year's databases (main, user data).
using CalculatedTableBreakdown = std::function<std::optional<FormTableSummaryBreakdownTable>(
    LocalDatabase &main, LocalDatabase &userData, const CalculatedTableBreakdownQuery &query)>;

void setCalculatedTableBreakdown(CalculatedTableBreakdown breakdown);
// Empty until set.
CalculatedTableBreakdown calculatedTableBreakdown();
