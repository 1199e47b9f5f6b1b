#include "features/updates/domain/update_versions.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>
#include <vector>

namespace {

struct SemVer {
    qulonglong major = 0, minor = 0, patch = 0;
    QStringList prerelease;
};

QString stripBuildMetadata(const QString &text)
{
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    return (plus < 0 ? text : text.left(plus)).trimmed();
}

bool isNumeric(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

std::optional<SemVer> parse(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d+)\\.(\\d+)\\.(\\d+)(?:-([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?(?:\\+([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    SemVer v;
    bool ok1 = false, ok2 = false, ok3 = false;
    v.major = m.captured(1).toULongLong(&ok1);
    v.minor = m.captured(2).toULongLong(&ok2);
    v.patch = m.captured(3).toULongLong(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return std::nullopt;
    if (!m.captured(4).isEmpty())
        v.prerelease = m.captured(4).split(QLatin1Char('.'));
    return v;
}

// <0, 0, >0 by the precedence of Semantic Versioning.
int compareIdentifiers(const QString &a, const QString &b)
{
    const bool na = isNumeric(a), nb = isNumeric(b);
    if (na && nb) {
        // Leading zeros read as the number they spell.
        QString x = a, y = b;
        while (x.size() > 1 && x.startsWith(QLatin1Char('0')))
            x.remove(0, 1);
        while (y.size() > 1 && y.startsWith(QLatin1Char('0')))
            y.remove(0, 1);
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        return x.compare(y);
    }
    if (na != nb)
        return na ? -1 : 1;
    return a.compare(b); // code units: upper case before lower case
}

int compare(const SemVer &a, const SemVer &b)
{
    if (a.major != b.major)
        return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor)
        return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch)
        return a.patch < b.patch ? -1 : 1;
    if (a.prerelease.isEmpty() || b.prerelease.isEmpty()) {
        if (a.prerelease.isEmpty() == b.prerelease.isEmpty())
            return 0;
        return a.prerelease.isEmpty() ? 1 : -1;
    }
    for (qsizetype i = 0; i < std::min(a.prerelease.size(), b.prerelease.size()); ++i)
        if (const int c = compareIdentifiers(a.prerelease[i], b.prerelease[i]); c != 0)
            return c;
    if (a.prerelease.size() == b.prerelease.size())
        return 0;
    return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

} // namespace

bool isPublishedVersionNewer(const QString &published, const QString &installed)
{
    const QString p = published.trimmed();
    const QString i = installed.trimmed();
    if (p.isEmpty())
        return false;
    if (i.isEmpty())
        return true;
    const auto pv = parse(stripBuildMetadata(p));
    const auto iv = parse(stripBuildMetadata(i));
    if (pv && iv)
        return compare(*pv, *iv) > 0;
    if (p.compare(i, Qt::CaseInsensitive) == 0)
        return false;
    return p.compare(i) > 0;
}

bool programVersionsMatch(const QString &a, const QString &b)
{
    const QString x = stripBuildMetadata(a.trimmed()).toLower();
    const QString y = stripBuildMetadata(b.trimmed()).toLower();
    if (x.isEmpty() || y.isEmpty())
        return x.isEmpty() && y.isEmpty();
    const auto xv = parse(x);
    const auto yv = parse(y);
    if (xv && yv)
        return compare(*xv, *yv) == 0;
    return x == y;
}
