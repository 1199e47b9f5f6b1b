#pragma once

#include "features/updates/data/persisted_update_state.h"

#include <QString>

#include <optional>

// The descriptor meta.json at the content root of an update archive: what
// the archive is (a program package or a year pack) and the versions it
// brings.
struct PackageMeta {
    QString kind; // "program" or "year"
    std::optional<QString> programVersion;
    std::optional<int> year;
    std::optional<QString> yearPackVersion;
    std::optional<QString> controlsVersion;
    std::optional<QString> indicatorsVersion;
    FormVersionList forms;

    bool operator==(const PackageMeta &) const = default;

    // Decodes the text as JSON (its error reaches the caller) and fails
    // with "<source label>: meta.json не объект" for anything but an object,
    // "meta.json: kind должен быть program или year" for another kind.
    static PackageMeta fromJsonString(const QString &sourceLabel, const QString &text);
    // <folder>/meta.json, the file's path as the label; a missing file fails
    // with "Нет meta.json в <folder>".
    static PackageMeta readFromExtractRoot(const QString &folder);
    // The same with every failure turned into none.
    static std::optional<PackageMeta> tryReadFromExtractRoot(const QString &folder);
};
