#pragma once

#include "server/http/api_request.h"
#include "shared/services/config/app_runtime_config.h"

#include <QString>
#include <optional>

// A parsed PATCH /session body. None keeps the value; a clear flag means the
// key was given as null.
struct SessionPatchFields {
    std::optional<int> year;
    std::optional<QString> activeDatabasePath; // normalised storage root
    bool clearActiveDatabasePath = false;
    std::optional<qint64> activeSubReportId;
    bool clearActiveSubReportId = false;

    bool operator==(const SessionPatchFields &) const = default;
};

// Format failures "year: ожидается целое число", "activeDatabasePath must be string
// or null", "activeSubReportId: ожидается целое число или null".
SessionPatchFields parseSessionPatchBody(const ApiRequest &request, const QString &appRoot);
SessionPatchFields parseSessionPatchJson(const Json &body, const QString &appRoot);

// The working settings `config` with the patch applied; a cleared storage
// falls back to the active storage of `global`.
AppRuntimeConfig applySessionPatch(const QString &appRoot, const AppRuntimeConfig &config,
                                   const SessionPatchFields &fields, const AppRuntimeConfig &global);
