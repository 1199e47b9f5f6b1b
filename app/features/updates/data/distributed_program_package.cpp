/*
 * Gives access to the program zip and the version text stored beside it, as found on disk at each
 * call. Nothing is cached, so presence, version and bytes can differ between two calls if the
 * files are replaced.
 */
#include "features/updates/data/distributed_program_package.h"

#include "core/utils/app_error.h"

#include <QFile>
#include <QFileInfo>

bool DistributedProgramPackage::exists() const
{
    return QFileInfo(_paths.distributedProgramZipPath()).isFile();
}

std::optional<QString> DistributedProgramPackage::version() const
{
    QFile file(_paths.distributedProgramVersionPath());
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(file.fileName(), file.errorString()));
    return QString::fromUtf8(file.readAll()).trimmed();
}

bool DistributedProgramPackage::isAvailable() const
{
    if (!exists())
        return false;
    // A version file that is there but cannot be opened makes version() throw, so this query can
    // throw too.
    const std::optional<QString> v = version();
    return v && !v->isEmpty();
}

QByteArray DistributedProgramPackage::readBytes() const
{
    QFile file(_paths.distributedProgramZipPath());
    if (!file.exists())
        throw AppError::notFound(QStringLiteral("Пакет программы не найден: %1").arg(file.fileName()));
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(file.fileName(), file.errorString()));
    return file.readAll();
}
