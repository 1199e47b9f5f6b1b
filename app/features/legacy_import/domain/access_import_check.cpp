#include "features/legacy_import/domain/access_import_check.h"

QString accessImportCheckStatusText(AccessImportCheckStatus status)
{
    switch (status) {
    case AccessImportCheckStatus::ok:
        return QStringLiteral("AccessImportCheckStatus.ok");
    case AccessImportCheckStatus::warning:
        return QStringLiteral("AccessImportCheckStatus.warning");
    case AccessImportCheckStatus::error:
        break;
    }
    return QStringLiteral("AccessImportCheckStatus.error");
}

bool accessImportHasBlockingFailures(const QList<AccessImportCheckResult> &checks)
{
    for (const AccessImportCheckResult &c : checks) {
        if (c.status == AccessImportCheckStatus::error)
            return true;
    }
    return false;
}
