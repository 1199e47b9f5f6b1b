#pragma once

#include "features/updates/data/package_meta.h"
#include "features/updates/data/persisted_update_state.h"
#include "features/updates/data/program_update_status.h"
#include "features/updates/data/update_manifests.h"
#include "shared/data/json_support.h"

// The JSON of the update state file, of the year-pack versions and of the
// update server's manifests.
namespace updates_wire {

Json yearVersionsToJson(const YearPersistedVersions &versions);
YearPersistedVersions yearVersionsFromJson(const Json &object);
// The year pack's stored versions as the server answers them; none for an
// empty answer or one without a pack version.
std::optional<YearPersistedVersions> storedYearVersionsFromAnswer(const Json &answer);

Json programBackupToJson(const ProgramBackupEntry &entry);
// Throws AppError for a missing required key or a creation time that is no number.
ProgramBackupEntry programBackupFromJson(const Json &object);
YearBackupEntry yearBackupFromJson(const Json &object);

Json stateToJson(const PersistedUpdateState &state);
PersistedUpdateState stateFromJson(const Json &object);

// Compact JSON of form versions ({"Ф12":"3"}), keys in order, non-ASCII as is.
QByteArray formVersionsToCompactJson(const FormVersionList &forms);
// An object gives its members as text; anything else, or text that is not
// JSON, gives an empty list.
FormVersionList formVersionsFromJsonText(const QString &text);

// Throw AppError with the manifest's own texts ("manifest: отсутствует version" …).
// A manifest's text as the update server sends it ("bin" or a year's
// number as name); anything but a JSON object fails.
Json manifestFromText(const QByteArray &text, const QString &name);
BinManifest binManifestFromJson(const Json &object, const UpdateConstants &constants);
YearManifest yearManifestFromJson(int year, const Json &object, const UpdateConstants &constants);

// An update archive's meta.json (see PackageMeta).
PackageMeta packageMetaFromJson(const Json &object);
PackageMeta packageMetaFromJsonText(const QString &sourceLabel, const QString &text);

// The bodies of a year pack's uploads to the server: {"files": […]} with
// relativePath and contentBase64, {"migrations": […]} with name and script.
struct YearFileUpload {
    QString relativePath;
    QByteArray content;
};
Json yearFilesBody(const QList<YearFileUpload> &files);
Json contentMigrationsBody(const std::vector<std::pair<QString, QString>> &scripts);

// The server's /app-update routes, under the API base.
inline constexpr char kProgramStatusPath[] = "/app-update/program/status";
inline constexpr char kProgramPackagePath[] = "/app-update/program/package";
inline constexpr char kProgramApplyPath[] = "/app-update/program/apply";
inline constexpr char kContentMigrationsPath[] = "/app-update/content-migrations";
inline constexpr char kYearFilesPath[] = "/app-update/year-files";
inline constexpr char kYearPackMetaPath[] = "/app-update/year-pack-meta";
// The header naming the version of a program package, both ways.
inline constexpr char kProgramVersionHeader[] = "X-Orvanta-Program-Version";

// {"appVersion", "packageAvailable", "packagedVersion" (null when none), "schemaVersion"}
Json programStatusToJson(const ProgramUpdateStatus &status);
// A missing appVersion reads as empty and a missing packageAvailable as
// false; an appVersion that is not text throws AppError. The packaged
// version is trimmed.
ProgramUpdateStatus programStatusFromJson(const Json &object);

} // namespace updates_wire
