/*
 * Copies single files and whole trees, putting new content in place only once it has been written
 * in full. The bytes go to a temporary file next to the target, the old target is deleted, and a
 * rename gives the temporary file its final name. The tree copy recurses through directories and
 * passes regular files to that same routine.
 */
#include "shared/services/storage/file_copy.h"

#include "core/utils/app_error.h"
#include "shared/services/storage/sqlite_file_deletion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

QString copyFileReplacing(const QString &sourceFile, const QString &targetPath)
{
    const QFileInfo target(targetPath);
    // exists() is false for a link whose destination is gone, hence the separate link test; in
    // either case the parent folder is already there.
    if (!target.exists() && !target.isSymLink() && !QDir().mkpath(target.absolutePath()))
        throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(target.absolutePath()));
    const auto copyFailed = [&](const QString &reason) {
        return AppError::io(QStringLiteral("Не удалось скопировать %1 в %2: %3").arg(sourceFile, targetPath, reason));
    };
    // The copy is made beside the target first, so that a copy that fails
    // halfway does not cost the file it was to replace.
    QFile source(sourceFile);
    if (!source.open(QIODevice::ReadOnly))
        throw copyFailed(source.errorString());
    // Sharing the target's directory keeps both names on one file system, which rename() requires.
    QTemporaryFile staged(target.absolutePath() + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX.tmp"));
    if (!staged.open())
        throw copyFailed(staged.errorString());
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        // An empty chunk alone does not tell end of data from a failed read, so the error state
        // decides.
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            throw copyFailed(source.errorString());
        if (staged.write(chunk) != chunk.size())
            throw copyFailed(staged.errorString());
    }
    // Buffered bytes are pushed out here so that a write error surfaces while the old target still
    // exists.
    if (!staged.flush())
        throw copyFailed(staged.errorString());
    // Temporary files are created for their owner alone, so the source's permissions are carried
    // over.
    staged.setPermissions(source.permissions());
    if (target.exists() || target.isSymLink())
        deleteFileRetryingIfLocked(targetPath, 1);
    const QByteArray from = QFile::encodeName(staged.fileName());
    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    if (std::rename(from.constData(), to.constData()) != 0)
        throw copyFailed(QString::fromLocal8Bit(std::strerror(errno)));
    // Up to here a throw lets the destructor remove the temporary file; after the rename the
    // content belongs to the target and must be kept.
    staged.setAutoRemove(false);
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
        // Entries that are neither directory nor regular file, such as pipes or sockets, match no
        // branch and are skipped.
        if (entry.isDir())
            copyDirectoryRecursive(target, entry.absoluteFilePath());
        else if (entry.isFile())
            copyFileReplacing(entry.absoluteFilePath(), target);
    }
}
