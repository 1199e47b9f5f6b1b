#include "features/updates/data/update_manifests.h"

#include "core/utils/app_error.h"

#include <QRegularExpression>

const QString UpdateConstants::kDefaultUpdateRoot = QStringLiteral("https://update.orvanta.ru/update/");

UpdateConstants::UpdateConstants(QString updateRoot) : _root(std::move(updateRoot))
{
    // The update key travels with every request: never over plain HTTP.
    if (!_root.startsWith(QLatin1String("https://")) || !_root.endsWith(QLatin1String("/update/")))
        throw AppError::invalidArgument(QStringLiteral("updateRoot"),
                                        QStringLiteral("адрес обновлений должен быть HTTPS и оканчиваться на /update/"),
                                        _root);
}

QString UpdateConstants::binManifestUri() const { return _root + QStringLiteral("bin/manifest.json"); }
QString UpdateConstants::binPackageBaseUri() const { return _root + QStringLiteral("bin/"); }
QString UpdateConstants::yearManifestUri(int year) const
{
    return _root + QString::number(year) + QStringLiteral("/manifest.json");
}
QString UpdateConstants::yearPackageBaseUri(int year) const { return _root + QString::number(year) + QLatin1Char('/'); }

QList<std::pair<QByteArray, QByteArray>> UpdateConstants::updateRequestHeaders(const QString &updateKey)
{
    const QString key = updateKey.trimmed();
    if (key.isEmpty())
        return {};
    return {{QByteArrayLiteral("X-Orvanta-Update-Key"), key.toUtf8()}};
}

QString UpdateConstants::resolvePackageUri(const QString &location, const QString &manifestFolder) const
{
    if (location.startsWith(QLatin1String("http://")) || location.startsWith(QLatin1String("https://")))
        return location;
    static const QRegularExpression channel(QStringLiteral("^(bin/|\\d{4}/)"));
    if (channel.match(location).hasMatch())
        return QUrl(_root).resolved(QUrl(location)).toString();
    return QUrl(manifestFolder).resolved(QUrl(location)).toString();
}

UpdateManifestHttpException::UpdateManifestHttpException(int statusCode, QString manifestName)
    : std::runtime_error(QStringLiteral("manifest %1: HTTP %2").arg(manifestName).arg(statusCode).toStdString()),
      _statusCode(statusCode), _manifestName(std::move(manifestName))
{
}

QString UpdateManifestHttpException::text() const
{
    return QStringLiteral("manifest %1: HTTP %2").arg(_manifestName).arg(_statusCode);
}
