/*
 * Makes a level's data file by opening the database at that level's path once and closing it
 * straight away.
 */
#include "features/report_levels/data/local_sub_report_data_files.h"

#include "core/database/local_database.h"
#include "core/database/user_form_data_database.h"
#include "shared/services/config/app_runtime_config.h"
#include "shared/services/storage/database_storage_paths.h"

void LocalSubReportDataFiles::ensureDataFile(const AppRuntimeConfig &config, qint64 levelId)
{
    // Changed on a copy, so the caller's own active level stays as it is.
    AppRuntimeConfig level = config;
    level.activeSubReportId = levelId;
    openUserFormDataDatabase(ensureYearUserFormDataFilePath(_applicationRoot, level), false)->close();
}
