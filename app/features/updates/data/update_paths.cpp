#include "features/updates/data/update_paths.h"

#include "core/utils/app_error.h"

#include <QDir>
#include <QFileInfo>

UpdatePaths::UpdatePaths(QString applicationRoot) : _applicationRoot(std::move(applicationRoot)) {}

QString UpdatePaths::path(const QString &relative) const
{
    return QDir::cleanPath(_applicationRoot + QLatin1Char('/') + relative);
}

QString UpdatePaths::root() const { return path(QStringLiteral("updates")); }
QString UpdatePaths::stateDir() const { return path(QStringLiteral("updates/state")); }
QString UpdatePaths::stateFilePath() const { return path(QStringLiteral("updates/state/update_state.json")); }
QString UpdatePaths::lastApplyLogPath() const { return path(QStringLiteral("updates/state/last_apply.log")); }
QString UpdatePaths::applyResultPath() const { return path(QStringLiteral("updates/state/apply_result.json")); }
QString UpdatePaths::applyScriptPath() const { return path(QStringLiteral("updates/state/pending_apply_program.sh")); }
QString UpdatePaths::applyCancelPath() const { return path(QStringLiteral("updates/state/apply_cancelled")); }
QString UpdatePaths::downloadDir() const { return path(QStringLiteral("updates/download")); }
QString UpdatePaths::stagingDir() const { return path(QStringLiteral("updates/staging")); }
QString UpdatePaths::distributedDir() const { return path(QStringLiteral("updates/distributed")); }
QString UpdatePaths::distributedProgramZipPath() const { return path(QStringLiteral("updates/distributed/program.zip")); }
QString UpdatePaths::distributedProgramVersionPath() const
{
    return path(QStringLiteral("updates/distributed/program.version"));
}

QString UpdatePaths::stagingProgramVersion(const QString &version) const
{
    requireSingleFileName(version);
    return stagingDir() + QStringLiteral("/program/") + version;
}

QString UpdatePaths::stagingYearPack(int year, const QString &version) const
{
    requireSingleFileName(version);
    return stagingDir() + QStringLiteral("/year/") + QString::number(year) + QLatin1Char('/') + version;
}

void UpdatePaths::requireSingleFileName(const QString &name)
{
    // The characters Windows refuses are refused everywhere: a package made
    // on one system must name the same folder on the other.
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    bool ok = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
    for (const QChar c : name) {
        if (!ok)
            break;
        if (c.unicode() < 32 || forbidden.contains(c))
            ok = false;
    }
    if (!ok)
        throw AppError::invalidArgument(QStringLiteral("version"),
                                        QStringLiteral("версия не может быть именем файла или папки"), name);
}

void UpdatePaths::deleteTempDirectories() const
{
    for (const QString &dir : {downloadDir(), stagingDir()}) {
        if (!QFileInfo(dir).isDir())
            continue;
        if (!QDir(dir).removeRecursively())
            throw AppError::io(QStringLiteral("Не удалось удалить каталог %1").arg(dir));
    }
}
