#include "shared/api/private_file.h"

#include "core/utils/app_error.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace private_file {

namespace {

QString osErrorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

void ensureDirectory(const QString &path)
{
    QDir dir(path);
    if (dir.exists())
        return;
    if (!QDir().mkpath(path))
        throw AppError::io(QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(path)));
    ::chmod(QFile::encodeName(path).constData(), S_IRWXU);
}

QString credentialDirectory(const QString &applicationRoot)
{
    const QString root = applicationRoot.trimmed();
    if (root.isEmpty())
        return root;
    const QFileInfo info(root);
    if (!info.exists() || info.isWritable())
        return root;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? root : QDir(config).filePath(QStringLiteral("orvanta"));
}

void writeAtomically(const QString &path, const QByteArray &content)
{
    const QFileInfo info(path);
    ensureDirectory(info.absolutePath());
    QByteArray pattern = QFile::encodeName(info.absoluteFilePath()) + ".tmp.XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw AppError::io(QStringLiteral("Не удалось записать файл %1: %2").arg(path, osErrorText()));
    // mkstemp already gives 0600; stated again so an unusual umask cannot widen it.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    qsizetype written = 0;
    bool ok = true;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        written += n;
    }
    if (ok && ::fsync(fd) != 0)
        ok = false;
    const QString reason = ok ? QString() : osErrorText();
    ::close(fd);
    if (ok && ::rename(pattern.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        ok = false;
    }
    if (!ok) {
        const QString text = reason.isEmpty() ? osErrorText() : reason;
        ::unlink(pattern.constData());
        throw AppError::io(QStringLiteral("Не удалось записать файл %1: %2").arg(path, text));
    }
}

} // namespace private_file
