#pragma once

#include "core/database/migrations/schema_migration.h"

#include <QList>
#include <memory>

// The 25 steps of the main database schema, in version order.
QList<std::shared_ptr<const SchemaMigration>> appSchemaSteps();
