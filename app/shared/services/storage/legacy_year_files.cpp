/*
 * Locates the print forms folder and links.mdb in a source directory and copies them under fixed
 * lower-case names into a target directory. Both copy functions first call their find counterpart
 * and stop with none when it finds nothing; otherwise they delegate to the shared file copy
 * routines. Exceptions from those routines are not caught here, so the closing success line is
 * logged only when the copy has returned normally.
 */
#include "shared/services/storage/legacy_year_files.h"

#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/file_copy.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

QString kindOf(const QFileInfo &entry)
{
    // isDir() and isFile() look through links, so the link test has to come first or a link to a
    // folder would be listed as a directory.
    if (entry.isSymLink())
        return QStringLiteral("link");
    return entry.isDir() ? QStringLiteral("directory") : QStringLiteral("file");
}

} // namespace

QString listSiblingNamesForLog(const QString &directory)
{
    QStringList parts;
    // A directory that cannot be read also gives no entries here and is therefore reported like an
    // empty one.
    const QFileInfoList entries = QDir(directory).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries)
        parts << QStringLiteral("%1 (%2)").arg(entry.fileName(), kindOf(entry));
    return parts.isEmpty() ? QStringLiteral("(пусто)") : parts.join(QStringLiteral(", "));
}

int countFilesInTree(const QString &directory)
{
    if (!QFileInfo(directory).isDir())
        return 0;
    int count = 0;
    // The Hidden flag matters twice: it counts hidden files and lets the iterator descend into
    // hidden folders.
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

std::optional<QString> findLegacyFormsDirectory(const QString &sourceDirectory, const QString &logTag)
{
    auto &log = AppLogger::instance();
    log.info(QStringLiteral("Поиск каталога Forms/forms в %1").arg(sourceDirectory), logTag);
    if (!QFileInfo(sourceDirectory).isDir()) {
        log.warning(QStringLiteral("Каталог-источник не найден: %1").arg(sourceDirectory), logTag);
        return std::nullopt;
    }
    // Both spellings can exist side by side on a case-sensitive file system, and the order of this
    // list makes "Forms" win. A plain file named "Forms" fails the directory test, so the search
    // goes on to "forms".
    for (const QString &name : {QStringLiteral("Forms"), QStringLiteral("forms")}) {
        const QString candidate = QDir(sourceDirectory).filePath(name);
        const bool exists = QFileInfo(candidate).isDir();
        log.info(QStringLiteral("Проверка каталога %1: %2 exists=%3")
                     .arg(name, candidate, exists ? QStringLiteral("true") : QStringLiteral("false")),
                 logTag);
        if (exists)
            return candidate;
    }
    // The listing shows near misses to whoever reads the log: a folder "FORMS" is not matched
    // above, but appears here as "FORMS (directory)".
    log.warning(QStringLiteral("Forms/forms не найдены в %1. Содержимое: %2")
                    .arg(sourceDirectory, listSiblingNamesForLog(sourceDirectory)),
                logTag);
    return std::nullopt;
}

std::optional<QString> copyLegacyFormsDirectory(const QString &sourceDirectory, const QString &targetDirectory,
                                                const QString &logTag)
{
    auto &log = AppLogger::instance();
    log.info(QStringLiteral("Копирование форм: источник=%1, назначение=%2").arg(sourceDirectory, targetDirectory),
             logTag);
    const std::optional<QString> forms = findLegacyFormsDirectory(sourceDirectory, logTag);
    if (!forms) {
        log.warning(QStringLiteral("Каталог форм не скопирован: в %1 нет Forms/forms").arg(sourceDirectory), logTag);
        return std::nullopt;
    }
    const QString target = QDir(targetDirectory).filePath(QStringLiteral("forms"));
    log.info(QStringLiteral("Копирую каталог форм: %1 → %2").arg(*forms, target), logTag);
    // The copy merges into an existing target: files of the same name are replaced and others
    // stay. The count logged afterwards is taken over the target tree, so it includes files that
    // were there before.
    copyDirectoryRecursive(target, *forms);
    log.info(QStringLiteral("Каталог форм скопирован: %1 → %2 (%3 файлов)")
                 .arg(*forms, target)
                 .arg(countFilesInTree(target)),
             logTag);
    return target;
}

std::optional<QString> findLegacyLinksMdb(const QString &sourceDirectory, const QString &logTag)
{
    auto &log = AppLogger::instance();
    log.info(QStringLiteral("Поиск links.mdb в %1").arg(sourceDirectory), logTag);
    if (!QFileInfo(sourceDirectory).isDir()) {
        log.warning(QStringLiteral("Каталог-источник не найден: %1").arg(sourceDirectory), logTag);
        return std::nullopt;
    }
    // The exact name is tried before the scan because name order puts capitals first: with both
    // "LINKS.MDB" and "links.mdb" present, the scan alone would pick the former.
    const QString exact = QDir(sourceDirectory).filePath(QStringLiteral("links.mdb"));
    if (QFileInfo(exact).isFile()) {
        log.info(QStringLiteral("Найден links.mdb: %1").arg(exact), logTag);
        return exact;
    }
    const QFileInfoList entries = QDir(sourceDirectory).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // A link counts when it leads to a file.
        if (entry.fileName().toLower() == QLatin1String("links.mdb") && entry.isFile()) {
            log.info(QStringLiteral("Найден links.mdb: %1").arg(entry.absoluteFilePath()), logTag);
            // The path keeps the spelling found on disk, since a lower-cased one would not open on
            // a case-sensitive file system.
            return entry.absoluteFilePath();
        }
    }
    log.warning(QStringLiteral("links.mdb не найден в %1. Содержимое: %2")
                    .arg(sourceDirectory, listSiblingNamesForLog(sourceDirectory)),
                logTag);
    return std::nullopt;
}

std::optional<QString> copyLegacyLinksMdb(const QString &sourceDirectory, const QString &targetDirectory,
                                          const QString &logTag)
{
    auto &log = AppLogger::instance();
    log.info(QStringLiteral("Копирование links.mdb: источник=%1, назначение=%2").arg(sourceDirectory, targetDirectory),
             logTag);
    const std::optional<QString> source = findLegacyLinksMdb(sourceDirectory, logTag);
    if (!source) {
        log.warning(QStringLiteral("links.mdb не скопирован: файла нет в %1").arg(sourceDirectory), logTag);
        return std::nullopt;
    }
    const QString target = QDir(targetDirectory).filePath(QStringLiteral("links.mdb"));
    log.info(QStringLiteral("Копирую links.mdb: %1 → %2").arg(*source, target), logTag);
    // Whatever the source's letter case, the result is "links.mdb", which the exact lookup finds
    // directly next time. A source that is a link is read through, so the target becomes a regular
    // file with its content.
    copyFileReplacing(*source, target);
    log.info(QStringLiteral("links.mdb скопирован: %1 → %2").arg(*source, target), logTag);
    return target;
}
