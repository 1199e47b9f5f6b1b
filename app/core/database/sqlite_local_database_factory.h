#pragma once

#include "core/database/local_database.h"

#include <QString>
#include <memory>

class SchemaMigrationChain;

// Opens one main.db: pragmas for WAL work, then the migration chain brings
// its schema to `version` in one exclusive transaction.
class SqliteLocalDatabaseFactory {
public:
    static constexpr int currentVersion = 25;

    // chain: the application's chain when not given.
    explicit SqliteLocalDatabaseFactory(QString path, int version = currentVersion, bool singleInstance = false,
                                        const SchemaMigrationChain *migrationChain = nullptr);

    std::shared_ptr<LocalDatabase> open() const;
    // Leaves the file's journal mode as it stands at the open: the caller
    // switches it to WAL once it first needs to write.
    SqliteLocalDatabaseFactory &keepingJournalMode()
    {
        _walAtOpen = false;
        return *this;
    }

    const QString &path() const { return _path; }
    int version() const { return _version; }
    bool singleInstance() const { return _singleInstance; }

private:
    QString _path;
    int _version;
    bool _singleInstance;
    const SchemaMigrationChain *_migrationChain;
    bool _walAtOpen = true;
};
