#include "features/updates/data/remote_year_pack_exchange.h"

#include "core/utils/app_error.h"
#include "features/updates/data/updates_wire.h"
#include "features/updates/data/year_pack_apply_service.h"
#include "shared/api/orvanta_api_client.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

// Every file below the folder at any depth, links not followed, as
// (absolute path, path relative to the folder with "/").
QList<std::pair<QString, QString>> filesBelow(const QString &folder)
{
    QList<std::pair<QString, QString>> files;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        QString relative = root.relativeFilePath(info.absoluteFilePath());
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        files.append({info.absoluteFilePath(), relative});
    }
    return files;
}

} // namespace

std::optional<YearPersistedVersions> RemoteYearPackMetaStore::read()
{
    return updates_wire::storedYearVersionsFromAnswer(
        *_client.getValue(QString::fromLatin1(updates_wire::kYearPackMetaPath)));
}

void RemoteYearPackMetaStore::write(const YearPersistedVersions &versions)
{
    _client.putValue(QString::fromLatin1(updates_wire::kYearPackMetaPath), updates_wire::yearVersionsBody(versions));
}

std::optional<YearPersistedVersions> RemoteYearPackMetaStore::readMigratingFromUpdateState(const UpdatePaths &,
                                                                                          PersistedUpdateState &,
                                                                                          const QString &, int)
{
    return read();
}

void RemoteYearPackUploads::uploadContentMigrations(const QString &migrationsDirectory)
{
    const auto scripts = YearPackApplyService::readContentScripts(migrationsDirectory);
    if (scripts.empty())
        return;
    _client.postValue(QString::fromLatin1(updates_wire::kContentMigrationsPath),
                      updates_wire::contentMigrationsBody(scripts));
}

void RemoteYearPackUploads::uploadYearFiles(const QString &packDirectory)
{
    // Paths first, bytes per batch: a pack's templates need not all sit in memory.
    QList<std::pair<QString, QString>> entries; // absolute path, relative path on the server
    const QDir forms(QDir(packDirectory).filePath(QStringLiteral("forms")));
    if (forms.exists()) {
        for (const QFileInfo &form : forms.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted)) {
            if (form.isSymLink())
                continue;
            for (const QString &candidate : {QStringLiteral("forms"), QStringLiteral("Forms")}) {
                const QFileInfo templates(QDir(form.absoluteFilePath()).filePath(candidate));
                if (!templates.isDir() || templates.isSymLink())
                    continue;
                for (const auto &[path, relative] : filesBelow(templates.absoluteFilePath()))
                    entries.append({path, QStringLiteral("forms/") + relative});
                break;
            }
        }
    }
    const QString indicators = QDir(packDirectory).filePath(QStringLiteral("indicators"));
    if (QFileInfo(indicators).isDir())
        for (const auto &[path, relative] : filesBelow(indicators))
            entries.append({path, QStringLiteral("indicators/") + relative});

    for (qsizetype start = 0; start < entries.size(); start += kFilesPerRequest) {
        QList<updates_wire::YearFileUpload> batch;
        for (qsizetype i = start; i < std::min<qsizetype>(entries.size(), start + kFilesPerRequest); ++i)
            batch.append({entries[i].second, readWhole(entries[i].first)});
        _client.postValue(QString::fromLatin1(updates_wire::kYearFilesPath), updates_wire::yearFilesBody(batch));
    }
}
