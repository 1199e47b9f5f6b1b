#pragma once

#include "features/report_forms/data/form_frs_import_plan.h"
#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"

// JSON of the import plan, its result and the migration maps, as the client
// and the server exchange them and as map files hold them.
Json formDataMigrationMapToJson(const FormDataMigrationMap &map);
// Tolerant: missing texts are empty, ill-shaped tables and operations skipped.
FormDataMigrationMap formDataMigrationMapFromJson(const Json &json);
QByteArray formDataMigrationMapToPrettyJson(const FormDataMigrationMap &map);
// A map file's text: anything but a JSON object fails with "map JSON:
// ожидался объект".
FormDataMigrationMap formDataMigrationMapFromFileText(const QByteArray &text);

Json formFrsImportPlanToApiJson(const FormFrsImportPlan &plan);
FormFrsImportPlan formFrsImportPlanFromApiJson(const Json &json, const FrsFormData &frs);

Json formFrsImportResultToApiJson(const FormFrsImportResult &result);
FormFrsImportResult formFrsImportResultFromApiJson(const Json &json);

// Every element of a JSON array that is an object, read as a map.
QList<FormDataMigrationMap> formDataMigrationMapsFromJsonList(const Json *value);

// The answers and bodies above in holders, under the same names, for the
// routes and the remote store, which build no JSON themselves.
namespace report_forms_wire::held {
JsonHolder formFrsImportPlanToApiJson(const FormFrsImportPlan &plan);
JsonHolder formFrsImportResultToApiJson(const FormFrsImportResult &result);
} // namespace report_forms_wire::held
