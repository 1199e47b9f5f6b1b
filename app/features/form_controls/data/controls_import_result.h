#pragma once

#include <QString>
#include <optional>

// What an exchange-file import did. With `error` set, both counts are 0 and
// nothing was stored.
struct ControlsImportResult {
    std::optional<QString> error;
    int inserted = 0;
    std::optional<QString> mismatchedFilePath;
    std::optional<QString> mismatchedText;
    int rejected = 0;
    // A replace in which no line was accepted keeps the stored controls.
    bool replaceSkipped = false;

    bool operator==(const ControlsImportResult &) const = default;
};
