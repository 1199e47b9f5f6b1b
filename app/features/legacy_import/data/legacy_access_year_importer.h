#pragma once

#include "features/legacy_import/data/access_dump_runner.h"
#include "features/legacy_import/domain/legacy_staging_row_codec.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Builds one report year from a legacy year directory: the dump tool writes
// the staging JSON, the catalogue and the cell values are built into a new
// directory beside the year's, the print forms and links.mdb are copied
// there, and only a complete build is moved into <storage root>/<year>. A
// failure at any step leaves the year directory as it was (or absent).
class LegacyAccessYearImporter {
public:
    explicit LegacyAccessYearImporter(QString dumpToolPath);

    // beforeReplace runs once the new year is complete, right before its
    // files replace the year directory's (the caller closes an open pair of
    // that year there). With replaceExistingYear every database of the year
    // goes; without it only the files the build brings are replaced.
    void importLegacyYearDirectory(const std::function<void()> &beforeReplace, int dataYear,
                                   const QString &legacyDirectory, const AccessDumpProgress &progress,
                                   const AccessDumpStage &stage, const QString &storageRoot, int targetYear,
                                   bool replaceExistingYear) const;

    // Builds main.db, data0.db and data<N>.db of a staging directory into
    // yearDirectory (created when missing). Progress 43 to 98.
    void importFromStaging(int dataYear, const AccessDumpProgress &progress, const AccessDumpStage &stage,
                           const QString &stagingDirectory, const QString &yearDirectory) const;

    // The objects of a staging file's top-level array in file order; empty
    // for a missing file or another top level. Text that is not UTF-8 or not
    // JSON throws.
    static legacyjson::Rows loadRows(const QString &path);

    const QString &dumpToolPath() const { return _dumpToolPath; }

    // Called after the dump ("dumped") and once the new year is built in
    // its folder ("built"); tests stop the process there.
    using StepHook = std::function<void(const QString &step)>;
    void setStepHook(StepHook hook) { _hook = std::move(hook); }

private:
    void step(const QString &name) const
    {
        if (_hook)
            _hook(name);
    }

    QString _dumpToolPath;
    StepHook _hook;
};

// The database a file of a year directory belongs to: the file itself for
// "*.db", the database of "*.db-wal", "*.db-shm" and "*.db-journal"; none
// for any other name.
std::optional<QString> sqlitePrimaryPath(const QString &filePath);

// What a staging file holds, named as the user knows it from the legacy
// year ("таблицы «forms» из ovtmain.mdb", "данных из data3.mdb"): the staging
// folder itself is gone by the time a message is read.
QString stagingFileOrigin(const QString &path);
