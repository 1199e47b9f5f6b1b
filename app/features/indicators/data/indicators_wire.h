#pragma once

// JSON shapes of the indicator methodology, axis titles and formula cells as they cross the wire,
// read by the remote store and written by the server's routes (reading rules:
// shared/data/json_support.h).

#include "features/indicators/data/indicator_axis_title.h"
#include "features/indicators/data/indicator_formula_cell.h"
#include "features/indicators/data/indicator_formula_replace_scope.h"
#include "features/indicators/data/indicator_methodology_record.h"
#include "shared/data/json_support.h"

#include <QList>
#include <optional>

IndicatorMethodologyRecord indicatorMethodologyRecordFromJson(const Json &json);
Json indicatorMethodologyRecordToJson(const IndicatorMethodologyRecord &record);
IndicatorMethodologyTreeNode indicatorMethodologyTreeNodeFromJson(const Json &json);
Json indicatorMethodologyTreeNodeToJson(const IndicatorMethodologyTreeNode &node);
QList<IndicatorMethodologyTreeNode> indicatorMethodologyTreeFromJsonList(const Json &list);

IndicatorAxisTitle indicatorAxisTitleFromJson(const Json &json);
Json indicatorAxisTitleToJson(const IndicatorAxisTitle &title);
IndicatorFormulaCell indicatorFormulaCellFromJson(const Json &json);
Json indicatorFormulaCellToJson(const IndicatorFormulaCell &cell);

// Exact comparison with the scope words; anything else is allFormulasInTable.
IndicatorFormulaReplaceScope indicatorFormulaReplaceScopeFromJson(const QString &text);
IndicatorFormulaReplaceScope indicatorFormulaReplaceScopeFromJson(const Json &value);
