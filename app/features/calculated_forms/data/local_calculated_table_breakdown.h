#pragma once

#include "core/database/local_database.h"
#include "features/summary_reports/data/calculated_table_breakdown.h"

#include <optional>

// The breakdown of a calculated table's cell, row or column over the given
// organisations of the report: whom each cell's conditions select, with
// what each of them adds.
std::optional<FormTableSummaryBreakdownTable> loadCalculatedTableBreakdown(LocalDatabase &main,
                                                                           LocalDatabase &userData,
                                                                           const CalculatedTableBreakdownQuery &query);

// Hands the summary store the breakdown above (where the stores or the
// routes of calculated forms are provided, and in tests of the local store).
void registerCalculatedTableBreakdown();
