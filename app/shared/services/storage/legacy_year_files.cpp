#include "shared/services/storage/legacy_year_files.h"

#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/file_copy.h"

#include <QDir>
#include <QFileInfo>

std::optional<QString> copyLegacyFormsDirectory(const QString &sourceDirectory, const QString &targetDirectory,
                                                const QString &logTag)
{
    auto &log = AppLogger::instance();
    if (!QFileInfo(sourceDirectory).isDir()) {
        log.warning(QStringLiteral("Каталог-источник не найден: %1").arg(sourceDirectory), logTag);
        return std::nullopt;
    }
    QString forms;
    for (const QString &name : {QStringLiteral("Forms"), QStringLiteral("forms")}) {
        const QString candidate = sourceDirectory + QLatin1Char('/') + name;
        if (QFileInfo(candidate).isDir()) {
            forms = candidate;
            break;
        }
    }
    if (forms.isEmpty()) {
        log.warning(QStringLiteral("Папка Forms не найдена в %1").arg(sourceDirectory), logTag);
        return std::nullopt;
    }
    const QString target = targetDirectory + QStringLiteral("/forms");
    log.info(QStringLiteral("Копирование %1 → %2").arg(forms, target), logTag);
    copyDirectoryRecursive(target, forms);
    log.info(QStringLiteral("Папка форм скопирована: %1").arg(target), logTag);
    return target;
}

std::optional<QString> copyLegacyLinksMdb(const QString &sourceDirectory, const QString &targetDirectory,
                                          const QString &logTag)
{
    auto &log = AppLogger::instance();
    if (!QFileInfo(sourceDirectory).isDir()) {
        log.warning(QStringLiteral("Каталог-источник не найден: %1").arg(sourceDirectory), logTag);
        return std::nullopt;
    }
    QString source = sourceDirectory + QStringLiteral("/links.mdb");
    if (!QFileInfo(source).isFile()) {
        source.clear();
        const QFileInfoList files = QDir(sourceDirectory).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo &f : files) {
            if (f.fileName().toLower() == QLatin1String("links.mdb")) {
                source = f.absoluteFilePath();
                break;
            }
        }
    }
    if (source.isEmpty()) {
        log.warning(QStringLiteral("links.mdb не найден в %1").arg(sourceDirectory), logTag);
        return std::nullopt;
    }
    const QString target = targetDirectory + QStringLiteral("/links.mdb");
    log.info(QStringLiteral("Копирование %1 → %2").arg(source, target), logTag);
    copyFileReplacing(source, target);
    log.info(QStringLiteral("links.mdb скопирован: %1").arg(target), logTag);
    return target;
}
