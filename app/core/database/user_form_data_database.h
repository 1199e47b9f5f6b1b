#pragma once

#include "core/database/local_database.h"

#include <QString>
#include <memory>

// Opens a user-data file (data0.db, data<id>.db): schema version 1, only
// foreign keys switched on, tables made sure of at every open.
std::shared_ptr<LocalDatabase> openUserFormDataDatabase(const QString &path, bool singleInstance = true);

// Creates "data" and "summary_data" when missing and renames the old
// hospital_id column of "summary_data" to report_id.
void ensureUserFormDataSchema(LocalDatabase &database);
