#pragma once

#include "features/form_data_entry/domain/form_table_summary_breakdown.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "worksheet/core/models/cell_coordinate.h"

#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class OrvantaReadOnlyTableOverlayController;
class QWidget;

// Shows a breakdown, once it arrives, in the read-only table panel: the same
// title, headers and rows; none stays none (the panel says it could not be
// built).
void showFormTableSummaryBreakdownOverlay(OrvantaReadOnlyTableOverlayController &panel, QWidget *view,
                                          const QFuture<std::optional<FormTableSummaryBreakdownTable>> &breakdown,
                                          const QString &printHeading);

// What a breakdown request of the table fill screen is made of.
struct FormTableSummaryBreakdownRequest {
    qint64 summaryReportId = 0;
    qint64 tableId = 0;
    int year = 0;
    FormTableLayoutForEntry layout;
    std::optional<worksheet::CellCoordinate> focusCell;
    std::optional<QString> storageTitle;
    std::optional<QString> reportLevelTitle;
    std::optional<QString> summaryReportTitle;
};

// Starts the read of a breakdown (0-based data column and row of the cell).
using FormTableSummaryBreakdownRead = std::function<QFuture<std::optional<FormTableSummaryBreakdownTable>>(
    qint64 dataColumn, qint64 dataRow, FormTableSummaryBreakdownKind kind)>;

// The per-organisation breakdown of the focused data cell, its data row or
// its data column: starts the read and opens the panel at once. False, with
// the notice text given, when no data cell is focused.
bool openFormTableSummaryBreakdown(OrvantaReadOnlyTableOverlayController &panel, QWidget *view,
                                   const FormTableSummaryBreakdownRead &read,
                                   const FormTableSummaryBreakdownRequest &request, FormTableSummaryBreakdownKind kind,
                                   const std::function<void(const QString &)> &notice);
