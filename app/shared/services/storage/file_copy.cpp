#include "shared/services/storage/file_copy.h"

#include "core/utils/app_error.h"
#include "shared/services/storage/sqlite_file_deletion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString copyFileReplacing(const QString &sourceFile, const QString &targetPath)
{
    const QFileInfo target(targetPath);
    if (target.exists() || target.isSymLink()) {
        deleteFileRetryingIfLocked(targetPath, 1);
    } else if (!QDir().mkpath(target.absolutePath())) {
        throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(target.absolutePath()));
    }
    QFile source(sourceFile);
    if (!source.copy(targetPath))
        throw AppError::io(QStringLiteral("Не удалось скопировать %1 в %2: %3").arg(sourceFile, targetPath, source.errorString()));
    return targetPath;
}

void copyDirectoryRecursive(const QString &targetDirectory, const QString &sourceDirectory)
{
    if (!QDir().mkpath(targetDirectory))
        throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(targetDirectory));
    QDir source(sourceDirectory);
    if (!source.exists())
        throw AppError::io(QStringLiteral("Каталог не найден: %1").arg(sourceDirectory));
    const QFileInfoList entries
        = source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;
        const QString target = targetDirectory + QLatin1Char('/') + entry.fileName();
        if (entry.isDir())
            copyDirectoryRecursive(target, entry.absoluteFilePath());
        else if (entry.isFile())
            copyFileReplacing(entry.absoluteFilePath(), target);
    }
}
