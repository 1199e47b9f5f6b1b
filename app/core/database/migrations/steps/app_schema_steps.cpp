/*
 * Lists the steps that SchemaMigrationChain sorts, checks and runs. A new step needs its header
 * included here, an entry in the list below and a targetVersion one above the highest so far; a
 * step left out in the middle makes the chain's constructor throw. Later steps build on the tables
 * of earlier ones: step 3 fills the medical_types table that step 2 creates, step 7 rebuilds
 * form_tables from step 6, and step 10 adds a column to medical_types. Renumbering a step
 * therefore changes what its SQL finds.
 */
#include "core/database/migrations/steps/app_schema_steps.h"

#include "core/database/migrations/steps/ts_20260101120000_baseline_v1.h"
#include "core/database/migrations/steps/ts_20260101120001_medical_types_v2.h"
#include "core/database/migrations/steps/ts_20260101120002_medical_types_v3_seed.h"
#include "core/database/migrations/steps/ts_20260101120003_administration_table_v4.h"
#include "core/database/migrations/steps/ts_20260101120004_administration_seed_v5.h"
#include "core/database/migrations/steps/ts_20260101120005_report_forms_tables_v6.h"
#include "core/database/migrations/steps/ts_20260101120006_table_structure_v7.h"
#include "core/database/migrations/steps/ts_20260101120007_form_name_unique_v8.h"
#include "core/database/migrations/steps/ts_20260101120008_medical_type_forms_v9.h"
#include "core/database/migrations/steps/ts_20260101120009_medical_types_inherit_forms_v10.h"
#include "core/database/migrations/steps/ts_20260101120010_controls_v11.h"
#include "core/database/migrations/steps/ts_20260101120011_sub_reports_v12.h"
#include "core/database/migrations/steps/ts_20260101120012_sub_reports_sort_v13.h"
#include "core/database/migrations/steps/ts_20260101120013_summary_reports_v14.h"
#include "core/database/migrations/steps/ts_20260101120014_summary_reports_orvanta1_v15.h"
#include "core/database/migrations/steps/ts_20260101120015_summary_reports_calculated_flag_v16.h"
#include "core/database/migrations/steps/ts_20260101120016_calculated_conditions_v17.h"
#include "core/database/migrations/steps/ts_20260101120017_rename_calculation_conditions_v18.h"
#include "core/database/migrations/steps/ts_20260419120000_indicators_v19.h"
#include "core/database/migrations/steps/ts_20260524120000_controls_origin_v20.h"
#include "core/database/migrations/steps/ts_20260617120000_app_users_v21.h"
#include "core/database/migrations/steps/ts_20260618120000_user_sessions_v22.h"
#include "core/database/migrations/steps/ts_20260831120000_user_settings_v23.h"
#include "core/database/migrations/steps/ts_20261111200000_user_summary_reports_v24.h"
#include "core/database/migrations/steps/ts_20261118120000_forms_content_hash_v25.h"

// Each call makes new step objects. appSchemaMigrationChain calls this while building its static
// chain, which then shares ownership of the steps for as long as it lives. The pointers are to
// const, and apply is a const method, so a step cannot keep ordinary member state from one
// database to the next.
QList<std::shared_ptr<const SchemaMigration>> appSchemaSteps()
{
    // The place in this list does not decide when a step runs: the chain sorts by targetVersion.
    // Keeping the list in version order makes a gap or a repeat easy to see.
    return {
        std::make_shared<const BaselineV1Migration>(),
        std::make_shared<const MedicalTypesV2Migration>(),
        std::make_shared<const MedicalTypesV3SeedMigration>(),
        std::make_shared<const AdministrationTableV4Migration>(),
        std::make_shared<const AdministrationSeedV5Migration>(),
        std::make_shared<const ReportFormsTablesV6Migration>(),
        std::make_shared<const TableStructureV7Migration>(),
        std::make_shared<const FormNameUniqueV8Migration>(),
        std::make_shared<const MedicalTypeFormsV9Migration>(),
        std::make_shared<const MedicalTypesInheritFormsV10Migration>(),
        std::make_shared<const ControlsV11Migration>(),
        std::make_shared<const SubReportsV12Migration>(),
        std::make_shared<const SubReportsSortV13Migration>(),
        std::make_shared<const SummaryReportsV14Migration>(),
        std::make_shared<const SummaryReportsOrvanta1V15Migration>(),
        std::make_shared<const SummaryReportsCalculatedFlagV16Migration>(),
        std::make_shared<const CalculatedConditionsV17Migration>(),
        std::make_shared<const RenameCalculationConditionsV18Migration>(),
        std::make_shared<const IndicatorsV19Migration>(),
        std::make_shared<const ControlsOriginV20Migration>(),
        std::make_shared<const AppUsersV21Migration>(),
        std::make_shared<const UserSessionsV22Migration>(),
        std::make_shared<const UserSettingsV23Migration>(),
        std::make_shared<const UserSummaryReportsV24Migration>(),
        std::make_shared<const FormsContentHashV25Migration>(),
    };
}
