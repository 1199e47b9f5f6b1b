/*
 * Declares a stateless set of static functions that work from one data cell position, a breakdown
 * kind and the table's layout. They give the cells a breakdown shows, its filled table, its dialog
 * title and the size of the data area. Whatever they need comes in as arguments, so there is no
 * order of calls to keep.
 */
#pragma once

#include "shared/data/cell_value_map.h"
#include "shared/data/form_data_catalog_records.h"
#include "features/form_data_entry/domain/form_table_summary_breakdown.h"
#include "shared/data/form_table_layout_for_entry.h"

#include <QList>
#include <QMap>
#include <QString>

// One cell a breakdown shows: its stored address and its column header.
struct SummaryBreakdownCoord {
    qint64 dbCol = 0;
    qint64 dbRow = 0;
    QString header;

    // The header takes part in the comparison, so two entries for the same cell under different
    // headers are not equal.
    bool operator==(const SummaryBreakdownCoord &) const = default;
};

// Builds the read-only table of a summary breakdown and its title.
class FormTableSummaryBreakdownBuilder {
public:
    static QList<SummaryBreakdownCoord> coordsFor(int dataColumn, int dataRow, FormTableSummaryBreakdownKind kind,
                                                  const FormTableLayoutForEntry &layout);

    // The summary's own values and those of the hospitals come in as separate maps.
    static FormTableSummaryBreakdownTable
    buildSummaryLpuBreakdown(int dataColumn, int dataRow, const QList<SummaryIncludedHospital> &hospitals,
                             FormTableSummaryBreakdownKind kind, const FormTableLayoutForEntry &layout,
                             const CellValueMap &summaryValues, const QString &title,
                             const QMap<qint64, CellValueMap> &valuesByHospital);

    static QString summaryBreakdownDialogTitle(const QString &formName, int dataColumn, int dataRow,
                                               FormTableSummaryBreakdownKind kind,
                                               const FormTableLayoutForEntry &layout, const QString &tableName);

    static int dataColumnCount(const FormTableLayoutForEntry &layout);
    static int dataRowCount(const FormTableLayoutForEntry &layout);
};
