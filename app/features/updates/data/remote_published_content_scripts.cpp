#include "features/updates/data/remote_published_content_scripts.h"

#include "core/utils/app_error.h"
#include "features/updates/data/local_update_archive_inspector.h"
#include "features/updates/data/remote_update_server.h"
#include "features/updates/data/update_paths.h"
#include "features/updates/data/year_pack_apply_service.h"
#include "features/updates/data/zip_extract_service.h"
#include "shared/api/orvanta_http_client.h"

#include <QDir>
#include <QTemporaryDir>

RemotePublishedContentScripts::RemotePublishedContentScripts(QString applicationRoot)
    : _applicationRoot(std::move(applicationRoot))
{
}

std::vector<RemotePublishedContentScripts::Script> RemotePublishedContentScripts::forYear(int year,
                                                                                          const Source &source)
{
    OrvantaHttpClient http;
    const UpdateConstants constants = source.updateRoot.isEmpty() ? UpdateConstants() : UpdateConstants(source.updateRoot);
    const RemoteUpdateServer server(http, constants, source.caFile);
    const YearManifest manifest = server.fetchYearManifest(year, source.updateKey);
    const QString sha = manifest.sha256.trimmed().toLower();
    {
        std::lock_guard lock(_mutex);
        if (const auto it = _bySha256.find(sha); it != _bySha256.end())
            return it->second;
    }

    const QString staging = UpdatePaths(_applicationRoot).stagingDir();
    if (!QDir().mkpath(staging))
        throw AppError::io(QStringLiteral("Не удалось создать каталог ") + staging);
    QTemporaryDir work(QDir(staging).filePath(QStringLiteral("published_%1_XXXXXX").arg(year)));
    if (!work.isValid())
        throw AppError::io(QStringLiteral("Не удалось создать каталог в ") + staging);
    const QString zip = work.filePath(QStringLiteral("pack.zip"));
    server.downloadVerified(manifest.packageUri, zip, manifest.sha256, source.updateKey);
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

    std::lock_guard lock(_mutex);
    _bySha256[sha] = scripts;
    return scripts;
}
