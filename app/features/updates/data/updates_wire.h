#pragma once

#include "features/updates/data/content_scripts_child.h"
#include "features/updates/data/package_meta.h"
#include "features/updates/data/persisted_update_state.h"
#include "features/updates/data/program_update_status.h"
#include "features/updates/data/update_manifests.h"
#include "features/updates/data/year_pack_install_marker.h"
#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"

#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

// The JSON of the update state file, of the year-pack versions and of the
// update server's manifests.
namespace updates_wire {

Json yearVersionsToJson(const YearPersistedVersions &versions);
YearPersistedVersions yearVersionsFromJson(const Json &object);
// The year pack's stored versions as the server answers them; none for an
// empty answer or one without a pack version.
std::optional<YearPersistedVersions> storedYearVersionsFromAnswer(const Json &answer);
// The server's answer of the stored versions ({} when none), and the body
// of writing them.
JsonHolder storedYearVersionsAnswer(const std::optional<YearPersistedVersions> &versions);
JsonHolder yearVersionsBody(const YearPersistedVersions &versions);

Json programBackupToJson(const ProgramBackupEntry &entry);
// Throws AppError for a missing required key or a creation time that is no number.
ProgramBackupEntry programBackupFromJson(const Json &object);
YearBackupEntry yearBackupFromJson(const Json &object);

Json stateToJson(const PersistedUpdateState &state);
PersistedUpdateState stateFromJson(const Json &object);
// The state file's text, indented; read back, text that is not JSON throws
// AppError and a value that is no object gives the empty state.
QByteArray stateFileText(const PersistedUpdateState &state);
PersistedUpdateState stateFromFileText(const QByteArray &bytes);

// The install marker's file, indented. Reading fills what the text holds
// (every key tolerant) and throws AppError for text that is not JSON.
QByteArray installMarkerText(const YearPackInstallMarker &marker);

// What the apply script wrote in apply_result.json, as the start-up check
// reports it: "ok" and "exitCode" as text (a text as itself, null as
// "null", anything else as its compact JSON), "detail" trimmed.
struct ApplyResultFile {
    QString okText;                      // "null" when absent
    std::optional<QString> exitCodeText; // absent or null: none
    QString detail;
    bool saysFailed = false;             // "ok" is false
};
// None for a value that is no object; text that is not JSON throws AppError.
std::optional<ApplyResultFile> applyResultFromFileText(const QByteArray &bytes);
void readInstallMarker(const QString &text, YearPackInstallMarker &marker);

// Compact JSON of form versions ({"Ф12":"3"}), keys in order, non-ASCII as is.
QByteArray formVersionsToCompactJson(const FormVersionList &forms);
// An object gives its members as text; anything else, or text that is not
// JSON, gives an empty list.
FormVersionList formVersionsFromJsonText(const QString &text);

// Throw AppError with the manifest's own texts ("manifest: отсутствует version" …).
// A manifest's text as the update server sends it ("bin" or a year's
// number as name); anything but a JSON object fails.
JsonHolder manifestFromText(const QByteArray &text, const QString &name);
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
JsonHolder yearFilesBody(const QList<YearFileUpload> &files);
JsonHolder contentMigrationsBody(const std::vector<std::pair<QString, QString>> &scripts);

// The server's reading of the two bodies; a body the server cannot take is
// an argument failure that names no argument, with the message it answers.
// "migrations": entries that are no objects, or without a name or a
// script, are dropped; a name or a script of another type fails.
std::vector<std::pair<QString, QString>> contentMigrationsFromBody(const Json &body);
// "files": at most maxFiles entries, each an object; a relativePath or a
// contentBase64 of another type fails. Each entry with both texts goes to
// take (path, Base64 text) in order, before the next entry is read, so that
// the caller's own checks of an entry come before a later entry's failure.
void readYearFilesBody(const Json &body, size_t maxFiles,
                       const std::function<void(const QString &relativePath, const QString &contentBase64)> &take);
// {"applied": [names]}, {"written": n}, {"ok": true} and the answer of a
// scheduled program update.
JsonHolder appliedAnswer(const QStringList &names);
JsonHolder writtenAnswer(int written);
JsonHolder okAnswer();
JsonHolder programApplyAnswer(const QString &fromVersion, const QString &targetVersion);

// The lines between the server and the process that runs a supervisor's
// content scripts (ContentScriptsChild), each one compact JSON text without
// its line break. Reading one that is not what the other side writes throws
// AppError.
QByteArray contentScriptsJobLine(const ContentScriptsJob &job);
ContentScriptsJob contentScriptsJobFromLine(const QByteArray &line);
QByteArray contentScriptsReportLine(const ContentScriptsReport &report);
ContentScriptsReport contentScriptsReportFromLine(const QByteArray &line);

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
JsonHolder programStatusToJson(const ProgramUpdateStatus &status);
// A missing appVersion reads as empty and a missing packageAvailable as
// false; an appVersion that is not text throws AppError. The packaged
// version is trimmed.
ProgramUpdateStatus programStatusFromJson(const Json &object);

} // namespace updates_wire
