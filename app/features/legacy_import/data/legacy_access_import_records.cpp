/*
 * Holds an owned pair in an optional that close empties before it closes the databases, so a
 * repeated close does nothing and answering then finds no pair.
 */
#include "features/legacy_import/data/legacy_access_import_records.h"

void OwnedLegacyAccessImportPair::close()
{
    if (std::optional<YearSqliteDatabases> open = std::exchange(_databases, std::nullopt))
        open->closeBoth();
}

std::optional<YearSqliteDatabases> OwnedLegacyAccessImportPair::answering()
{
    if (!_databases || !_databases->main || !_databases->main->isOpen())
        return std::nullopt;
    try {
        _databases->main->rawQuery(QStringLiteral("SELECT 1"));
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return _databases;
}
