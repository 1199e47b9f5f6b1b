#include "features/form_printing/data/form_print_private_temp.h"

#include "core/utils/app_error.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

QString formPrintPrivateTempRoot()
{
    const QString root = QDir(QDir::tempPath()).filePath(QStringLiteral("orvanta-%1").arg(::getuid()));
    const QByteArray native = QFile::encodeName(root);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw AppError::io(QStringLiteral("Не удалось создать временный каталог %1: %2")
                               .arg(root, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw AppError::io(QStringLiteral("Временный каталог %1 принадлежит другому пользователю").arg(root));
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw AppError::io(QStringLiteral("Не удалось закрыть доступ к временному каталогу %1").arg(root));
    return root;
}
