#pragma once

#include <QString>

#include <optional>

struct LegacyBackupMigrationResult {
    int migratedCount = 0;
    int skippedCount = 0;
    int errorCount = 0;

    // "Миграция старых бэкапов: перенесено=…, пропущено=…, ошибок=…"; none
    // when all three are 0.
    std::optional<QString> summaryMessage() const;
};

// Turns the backup folders of earlier versions (backups/deleted-*,
// updates/backups/year/<outer>/<inner>, updates/backups/program/<name>) into
// zips below backups/old and removes each folder once its own zip is whole
// on disk. A zip name that is taken by another folder's zip gets a unique
// suffix; a folder that cannot be zipped or removed is logged, counted and
// left for the next start. Throws AppError when a folder cannot be listed.
LegacyBackupMigrationResult migrateLegacyBackups(const QString &applicationRoot);
