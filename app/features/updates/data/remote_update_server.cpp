#include "features/updates/data/remote_update_server.h"

#include "core/utils/app_error.h"
#include "features/updates/data/package_hash.h"
#include "features/updates/data/updates_wire.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

HttpHeaderList headersOf(const QString &updateKey)
{
    HttpHeaderList out;
    for (const auto &[name, value] : UpdateConstants::updateRequestHeaders(updateKey))
        out.append({name, value});
    return out;
}

} // namespace

RemoteUpdateServer::RemoteUpdateServer(OrvantaHttpClient &client, UpdateConstants constants, QString caBundleFile)
    : _client(client), _constants(std::move(constants)), _caBundleFile(std::move(caBundleFile))
{
}

JsonHolder RemoteUpdateServer::fetchManifest(const QString &uri, const QString &name, const QString &updateKey) const
{
    HttpRequest request;
    request.url = uri;
    request.headers = headersOf(updateKey);
    request.caBundleFile = _caBundleFile;
    request.acceptAnyStatus = true;
    const HttpResponse response = _client.send(request);
    if (response.statusCode != 200)
        throw UpdateManifestHttpException(response.statusCode, name);
    return updates_wire::manifestFromText(response.body, name);
}

BinManifest RemoteUpdateServer::fetchBinManifest(const QString &updateKey) const
{
    return updates_wire::binManifestFromJson(*fetchManifest(_constants.binManifestUri(), QStringLiteral("bin"), updateKey),
                                             _constants);
}

YearManifest RemoteUpdateServer::fetchYearManifest(int year, const QString &updateKey) const
{
    return updates_wire::yearManifestFromJson(
        year, *fetchManifest(_constants.yearManifestUri(year), QString::number(year), updateKey), _constants);
}

void RemoteUpdateServer::downloadVerified(const QString &location, const QString &targetPath,
                                          const QString &expectedSha256, const QString &updateKey,
                                          const std::atomic_bool *cancel) const
{
    if (!location.startsWith(QLatin1String("https://")))
        throw AppError::invalidArgument(QStringLiteral("packageUri"),
                                        QStringLiteral("пакет обновления загружается только по HTTPS"), location);
    const QString folder = QFileInfo(targetPath).absolutePath();
    if (!QDir().mkpath(folder))
        throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(folder));
    QSaveFile file(targetPath);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError::io(QStringLiteral("Не удалось записать %1: %2").arg(targetPath, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool writeFailed = false;

    HttpRequest request;
    request.url = location;
    request.headers = headersOf(updateKey);
    request.caBundleFile = _caBundleFile;
    request.acceptAnyStatus = true;
    request.receiveTimeout = std::chrono::milliseconds(0);
    request.cancelFlag = cancel;
    int status = 0;
    request.onData = [&](const QByteArray &piece) {
        hash.addData(piece);
        if (file.write(piece) != piece.size()) {
            writeFailed = true;
            return false;
        }
        return true;
    };
    try {
        status = _client.send(request).statusCode;
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (status != 200) {
        file.cancelWriting();
        throw AppError::io(QStringLiteral("Загрузка: HTTP %1 для %2").arg(status).arg(location));
    }
    if (writeFailed) {
        file.cancelWriting();
        throw AppError::io(QStringLiteral("Не удалось записать %1: %2").arg(targetPath, file.errorString()));
    }
    try {
        package_hash::assertMatches(QString::fromLatin1(hash.result().toHex()), expectedSha256);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw AppError::io(QStringLiteral("Не удалось записать %1: %2").arg(targetPath, file.errorString()));
}
