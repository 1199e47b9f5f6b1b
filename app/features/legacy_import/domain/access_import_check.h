#pragma once

#include <QList>
#include <QString>
#include <optional>

// One environment check shown before a legacy year import. Only an error
// blocks the import.
enum class AccessImportCheckStatus { ok, warning, error };

QString accessImportCheckStatusText(AccessImportCheckStatus status); // "AccessImportCheckStatus.ok"

struct AccessImportCheckResult {
    QString id;
    QString title;
    AccessImportCheckStatus status = AccessImportCheckStatus::ok;
    std::optional<QString> detail;

    bool operator==(const AccessImportCheckResult &) const = default;
};

bool accessImportHasBlockingFailures(const QList<AccessImportCheckResult> &checks);
