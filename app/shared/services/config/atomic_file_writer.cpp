/*
 * Replaces a file in one step: the content goes to a temporary file, is forced to disk and then
 * renamed over the target. Each failure throws through fail before the rename has taken effect,
 * and the temporary file's destructor then removes it.
 */
#include "shared/services/config/atomic_file_writer.h"

#include "core/utils/app_error.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw AppError::io(QStringLiteral("Не удалось записать файл %1: %2").arg(path, reason));
}

} // namespace

void writeFileAtomically(const QString &path, const QByteArray &content)
{
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    if (!QDir().mkpath(dir))
        fail(path, QStringLiteral("не удалось создать каталог %1").arg(dir));

    // Created in the target's own directory because rename cannot cross file systems.
    QTemporaryFile tmp(dir + QLatin1Char('/') + info.fileName() + QStringLiteral(".XXXXXX.tmp"));
    if (!tmp.open())
        fail(path, tmp.errorString());
    tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (tmp.write(content) != content.size() || !tmp.flush())
        fail(path, tmp.errorString());
    // Must follow flush, since fsync covers only what has left Qt's buffer, and precede the
    // rename.
    if (::fsync(tmp.handle()) != 0)
        fail(path, QString::fromLocal8Bit(std::strerror(errno)));
    const QByteArray from = QFile::encodeName(tmp.fileName());
    const QByteArray to = QFile::encodeName(info.absoluteFilePath());
    if (std::rename(from.constData(), to.constData()) != 0)
        fail(path, QString::fromLocal8Bit(std::strerror(errno)));
    // The temporary name is gone now; nothing is left for the destructor.
    tmp.setAutoRemove(false);
}
