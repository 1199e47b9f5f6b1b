/*
 * Supplies the version source used without an update server, and the dotted version comparison.
 * The program's version and build number are compile-time constants, while fetching manifests
 * throws.
 */
#include "client/home_version_source.h"

#include "core/constants/app_version.h"
#include "core/utils/app_error.h"

#include <QStringList>

QString BuiltInHomeVersionSource::programVersion()
{
    return QStringLiteral(ORVANTA_VERSION);
}

QString BuiltInHomeVersionSource::programBuildNumber()
{
    return QStringLiteral(ORVANTA_BUILD_NUMBER);
}

PublishedManifests BuiltInHomeVersionSource::fetchManifests(int)
{
    // finishHomeVersionCheck catches this and falls back to the local labels with its status line.
    throw AppError::state(QStringLiteral("Сервер обновлений не подключён"));
}

bool BuiltInHomeVersionSource::isPublishedVersionNewer(const QString &published, const QString &current)
{
    return dottedVersionNewer(published, current);
}

bool dottedVersionNewer(const QString &published, const QString &current)
{
    const QString p = published.trimmed();
    const QString c = current.trimmed();
    // The published side is tested first, so two blank versions count as not newer.
    if (p.isEmpty())
        return false;
    if (c.isEmpty())
        return true;
    const QStringList pp = p.split(QLatin1Char('.'));
    const QStringList cp = c.split(QLatin1Char('.'));
    for (int i = 0; i < std::max(pp.size(), cp.size()); ++i) {
        bool okP = true;
        bool okC = true;
        // A missing part counts as 0, which makes "1.2" and "1.2.0" equal.
        const qint64 a = i < pp.size() ? pp[i].toLongLong(&okP) : 0;
        const qint64 b = i < cp.size() ? cp[i].toLongLong(&okC) : 0;
        // If either part is not a number, both are compared as text, a missing one as empty:
        // "1.0.beta" is newer than "1.0". Identical texts move on to the next part.
        if (!okP || !okC) {
            const QString sa = i < pp.size() ? pp[i] : QString();
            const QString sb = i < cp.size() ? cp[i] : QString();
            if (sa != sb)
                return sa > sb;
            continue;
        }
        if (a != b)
            return a > b;
    }
    return false;
}
