#include "core/database/sqlite_local_database_factory.h"

#include "core/database/migrations/schema_migration_chain.h"
#include "core/database/sqlite_local_database.h"

SqliteLocalDatabaseFactory::SqliteLocalDatabaseFactory(QString path, int version, bool singleInstance,
                                                       const SchemaMigrationChain *migrationChain)
    : _path(std::move(path)), _version(version), _singleInstance(singleInstance), _migrationChain(migrationChain)
{
}

std::shared_ptr<LocalDatabase> SqliteLocalDatabaseFactory::open() const
{
    // The callbacks below keep this chain by reference, so a chain passed in must outlive their
    // calls.
    const SchemaMigrationChain &chain = _migrationChain ? *_migrationChain : appSchemaMigrationChain();
    SqliteOpenOptions options;
    options.version = _version;
    options.singleInstance = _singleInstance;
    options.onConfigure = [walAtOpen = _walAtOpen](LocalDatabase &db) {
        // SQLite keeps this per connection and ignores it inside a transaction.
        db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        db.execute(QStringLiteral("PRAGMA busy_timeout = 8000"));
        if (walAtOpen)
            db.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    };
    options.onCreate = [&chain](LocalDatabase &db, int version) { chain.applyThrough(db, version); };
    // A file at version 20 opened with version 25 gets upgrade(db, 20, 25).
    options.onUpgrade = [&chain](LocalDatabase &db, int oldVersion, int newVersion) {
        chain.upgrade(db, oldVersion, newVersion);
    };
    return SqliteLocalDatabase::open(_path, options);
}
