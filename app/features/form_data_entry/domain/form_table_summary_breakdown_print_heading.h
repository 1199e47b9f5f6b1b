#pragma once

#include <QString>
#include <optional>

// The heading the breakdown panel's printouts carry: the year, the storage,
// then the report level and the summary report («Годовой: Свод района»),
// joined by " - ". Blank parts are left out.
QString formTableSummaryBreakdownPrintHeading(const std::optional<QString> &storageTitle,
                                              const std::optional<QString> &reportLevelTitle,
                                              const std::optional<QString> &summaryTitle, std::optional<int> year);
