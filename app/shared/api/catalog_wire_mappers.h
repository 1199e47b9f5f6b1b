#pragma once

// JSON shapes of the catalogue records that cross the wire: the
// administration tree, institution types, users and their edit payload,
// controls, summary reports, report levels and the indicator methodology.
// Same reading rules as the structure records (shared/api/wire_json.h).

#include "features/indicators/data/indicator_axis_title.h"
#include "features/indicators/data/indicator_formula_cell.h"
#include "features/indicators/data/indicator_formula_replace_scope.h"
#include "features/indicators/data/indicator_methodology_record.h"
#include "features/report_levels/data/sub_report.h"
#include "features/summary_reports/data/summary_report.h"
#include "shared/data/administration_record.h"
#include "shared/data/control_record.h"
#include "shared/data/json_support.h"
#include "shared/data/medical_type_record.h"
#include "shared/services/app_user/app_user_draft.h"
#include "shared/services/app_user/app_user_record.h"

#include <QList>
#include <optional>

AdministrationRecord administrationRecordFromJson(const Json &json);
Json administrationRecordToJson(const AdministrationRecord &record);
AdministrationTreeNode administrationTreeNodeFromJson(const Json &json);
Json administrationTreeNodeToJson(const AdministrationTreeNode &node);
QList<AdministrationTreeNode> administrationTreeFromJsonList(const Json &list);

MedicalTypeRecord medicalTypeRecordFromJson(const Json &json);
Json medicalTypeRecordToJson(const MedicalTypeRecord &record);
MedicalTypeTreeNode medicalTypeTreeNodeFromJson(const Json &json);
Json medicalTypeTreeNodeToJson(const MedicalTypeTreeNode &node);
QList<MedicalTypeTreeNode> medicalTypeTreeFromJsonList(const Json &list);
QList<MedicalTypeDropdownRow> medicalTypeDropdownRowsFromJson(const Json &list);
Json medicalTypeDropdownRowToJson(const MedicalTypeDropdownRow &row);

AppUserRecord appUserRecordFromJson(const Json &json);
Json appUserRecordToJson(const AppUserRecord &record);
QList<AppUserRecord> appUserRecordsFromJsonList(const Json &list);
Json appUserDraftToJson(const AppUserDraft &draft);
// The id travels in the route's path, not in the object.
AppUserDraft appUserDraftFromJson(const Json &json, std::optional<qint64> id = std::nullopt);

// An id given by the caller wins over the object's "id".
ControlRecord controlRecordFromJson(const Json &json, std::optional<qint64> id = std::nullopt);
Json controlRecordToJson(const ControlRecord &record);

SummaryReport summaryReportFromJson(const Json &json);
Json summaryReportToJson(const SummaryReport &report);

Json subReportToJson(const SubReport &report);
// All three keys required, as the report-levels repository reads them.
SubReport subReportFromJson(const Json &json);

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
