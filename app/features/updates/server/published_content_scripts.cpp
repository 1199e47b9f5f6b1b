/*
 * Fetches a year's manifest, then returns the content scripts of the package it names, from memory
 * if that package was read before. On a miss forYear downloads the zip into a temporary directory,
 * checks its hash, inspects it, unpacks it and reads the migrations directory. The map keyed by
 * hash is the state that concurrent calls share, and _mutex guards it. The manifest is requested
 * on every call, so a changed hash leads to a new download.
 */
#include "features/updates/server/published_content_scripts.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "features/updates/data/local_update_archive_inspector.h"
#include "features/updates/data/package_hash.h"
#include "features/updates/data/update_manifests.h"
#include "features/updates/data/update_paths.h"
#include "features/updates/data/updates_wire.h"
#include "features/updates/data/year_pack_apply_service.h"
#include "features/updates/data/zip_extract_service.h"
#include "shared/api/orvanta_http_client.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

HttpRequest updateServerRequest(const QString &url, const PublishedContentScripts::Source &source)
{
    HttpRequest request;
    request.url = url;
    for (const auto &[name, value] : UpdateConstants::updateRequestHeaders(source.updateKey))
        request.headers.append({name, value});
    request.caBundleFile = source.caFile;
    // Callers judge the status themselves, which lets forYear and downloadChecked raise different
    // errors for anything but 200.
    request.acceptAnyStatus = true;
    return request;
}

// The package into the file, kept only when whole and of the announced hash.
void downloadChecked(OrvantaHttpClient &http, const YearManifest &manifest,
                     const PublishedContentScripts::Source &source, const QString &target)
{
    if (!manifest.packageUri.startsWith(QLatin1String("https://")))
        throw AppError::invalidArgument(QStringLiteral("packageUri"),
                                        QStringLiteral("пакет обновления загружается только по HTTPS"),
                                        manifest.packageUri);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError::io(QStringLiteral("Не удалось записать %1: %2").arg(target, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool writeFailed = false;
    HttpRequest request = updateServerRequest(manifest.packageUri, source);
    // Each piece is hashed and written as it arrives, so the package is never held in memory as a
    // whole.
    request.onData = [&](const QByteArray &piece) {
        hash.addData(piece);
        writeFailed = file.write(piece) != piece.size();
        return !writeFailed;
    };
    const int status = http.send(request).statusCode;
    file.close();
    // The body of an error reply also went through onData, so the status is checked before the
    // hash; otherwise a 404 would be reported as a hash mismatch.
    if (status != 200)
        throw AppError::io(QStringLiteral("Загрузка: HTTP %1 для %2").arg(status).arg(manifest.packageUri));
    if (writeFailed)
        throw AppError::io(QStringLiteral("Не удалось записать %1").arg(target));
    package_hash::assertMatches(QString::fromLatin1(hash.result().toHex()), manifest.sha256);
}

} // namespace

PublishedContentScripts::PublishedContentScripts(QString applicationRoot) : _applicationRoot(std::move(applicationRoot))
{
}

std::vector<PublishedContentScripts::Script> PublishedContentScripts::forYear(int year, const Source &source)
{
    const UpdateConstants constants = source.updateRoot.isEmpty() ? UpdateConstants() : UpdateConstants(source.updateRoot);
    OrvantaHttpClient http;
    const HttpResponse answer = http.send(updateServerRequest(constants.yearManifestUri(year), source));
    if (answer.statusCode != 200)
        throw UpdateManifestHttpException(answer.statusCode, QString::number(year));
    const Json object = json::parse(answer.body);
    if (!object.is_object())
        throw AppError(QStringLiteral("manifest year: ожидался JSON-объект"), AppError::Kind::InvalidArgument);
    const YearManifest manifest = updates_wire::yearManifestFromJson(year, object, constants);
    // Trimmed and lowercased so that one hash spelled "AB12" and "ab12" finds the same entry.
    const QString sha = manifest.sha256.trimmed().toLower();
    {
        // The lock covers only the lookup, so a slow download does not hold up other years. Two
        // calls that miss together both download, and the later one stores its result over the
        // first.
        std::lock_guard lock(_mutex);
        if (const auto it = _bySha256.find(sha); it != _bySha256.end())
            return it->second;
    }

    const QString staging = UpdatePaths(_applicationRoot).stagingDir();
    if (!QDir().mkpath(staging))
        throw AppError::io(QStringLiteral("Не удалось создать каталог ") + staging);
    // Each call gets its own directory name, so parallel calls for one year do not collide. The
    // directory is removed when work goes out of scope, also after an exception.
    QTemporaryDir work(QDir(staging).filePath(QStringLiteral("published_%1_XXXXXX").arg(year)));
    if (!work.isValid())
        throw AppError::io(QStringLiteral("Не удалось создать каталог в ") + staging);
    const QString zip = work.filePath(QStringLiteral("pack.zip"));
    downloadChecked(http, manifest, source, zip);
    // Inspection has to precede extraction: a reported problem stops the call before anything is
    // unpacked. It also yields the prefix used below to find the content root.
    const LocalUpdateArchiveInspection inspection = LocalUpdateArchiveInspector().inspectFile(year, zip);
    if (inspection.safetyProblem)
        throw AppError::invalidArgument(QStringLiteral("zip"), *inspection.safetyProblem, zip);
    const QString unpacked = work.filePath(QStringLiteral("pack"));
    if (!QDir().mkpath(unpacked))
        throw AppError::io(QStringLiteral("Не удалось создать каталог ") + unpacked);
    ZipExtractService().extractZipToDirectory(unpacked, zip);
    const QString root = LocalUpdateArchiveInspector::resolveContentRoot(unpacked, inspection.contentRootPrefix);
    std::vector<Script> scripts =
        YearPackApplyService::readContentScripts(QDir(root).filePath(QStringLiteral("migrations")));

    // Reached only when every step has succeeded, so a failed attempt is not remembered and the
    // next call tries again.
    std::lock_guard lock(_mutex);
    _bySha256[sha] = scripts;
    return scripts;
}
