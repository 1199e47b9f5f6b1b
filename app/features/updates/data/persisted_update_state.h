#pragma once

#include "features/updates/data/update_paths.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// Form name → version, in insertion order.
using FormVersionList = std::vector<std::pair<QString, QString>>;

// The versions of one installed year pack. The same object is kept in the
// update state of earlier versions, in the year's main database and on the
// server's year-pack-meta exchange.
struct YearPersistedVersions {
    std::optional<QString> packVersion;
    std::optional<QString> controlsVersion;
    FormVersionList formVersions;
    std::optional<QString> indicatorsVersion;

    bool operator==(const YearPersistedVersions &) const = default;

    // The existing entries in their order with the incoming ones put over
    // them (a form already there keeps its place); new forms follow in the
    // incoming order. Either side empty gives a copy of the other.
    static FormVersionList mergeFormVersions(const FormVersionList &existing, const FormVersionList &incoming);
};

struct ProgramBackupEntry {
    QString backupId;
    qint64 createdAtMs = 0;
    QString targetVersion;
    QString backupDir;
    std::optional<QString> fromVersion;
    std::optional<qint64> schemaUserVersion;

    bool operator==(const ProgramBackupEntry &) const = default;
};

// Only ever read from files of earlier versions, and dropped.
struct YearBackupEntry {
    QString backupId;
    qint64 year = 0;
    qint64 createdAtMs = 0;
    QString packVersion;
    QString mainDbBackupPath;
};

// updates/state/update_state.json: carries a program update across the
// restart that installs it, and what earlier versions kept. Every writer
// loads, changes and saves it; the last save wins.
class PersistedUpdateState {
public:
    std::optional<QString> lastInstalledProgramManifestVersion;
    std::optional<QString> pendingTargetProgramVersion;
    // Key → versions, in the order read.
    std::vector<std::pair<QString, YearPersistedVersions>> yearVersions;
    QList<ProgramBackupEntry> programBackups;

    bool operator==(const PersistedUpdateState &) const = default;

    // A missing file, or one whose value is not an object, is the empty
    // state; text that is not JSON or a malformed backup record throws.
    static PersistedUpdateState load(const UpdatePaths &paths);
    // Writes the whole file anew (temporary name, then renamed), creating
    // updates/state when missing.
    void save(const UpdatePaths &paths) const;

    // "<storage root, trimmed, normalised, lower-cased>|<year>".
    static QString yearVersionKey(const QString &storageRoot, int year);
    // Under the storage root's key, else under the bare year; else none.
    std::optional<YearPersistedVersions> yearVersionsFor(const QString &storageRoot, int year) const;
    // Removes the entries under both keys (the caller saves).
    void clearYearVersionsFor(const QString &storageRoot, int year);
};
