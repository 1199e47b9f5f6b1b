/*
 * Looks a row up by id, and turns its absence into an exception for callers that need it.
 */
#include "core/database/record_lookup.h"

#include "core/database/local_database.h"
#include "core/utils/app_error.h"

bool hasRowWithId(LocalDatabase &database, const QString &table, qint64 id)
{
    // SQLite cannot bind an identifier, so the table name is put into the text while the id is
    // bound. Selecting the constant 1 reads no column values.
    return !database.rawQuery(QStringLiteral("SELECT 1 FROM \"%1\" WHERE id = ? LIMIT 1").arg(table), {id}).isEmpty();
}

void requireRowWithId(LocalDatabase &database, const QString &table, qint64 id, const QString &missingText)
{
    if (!hasRowWithId(database, table, id))
        throw AppError::notFound(missingText);
}
