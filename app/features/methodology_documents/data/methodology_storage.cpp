/*
 * Maps a report year to its folder under the application root, lists the Markdown files there and
 * picks names for new ones. Listing leaves the disk as it is, while resolving a target goes
 * through ensureYearDirectory and so may create folders.
 */
#include "features/methodology_documents/data/methodology_storage.h"

#include "core/utils/app_error.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QString MethodologyStorage::rootDirectory() const
{
    return QDir(_applicationRoot).filePath(QStringLiteral("methodology"));
}

QString MethodologyStorage::directoryForYear(int year) const
{
    return QDir(rootDirectory()).filePath(QString::number(year));
}

QString MethodologyStorage::ensureYearDirectory(int year) const
{
    const QString folder = directoryForYear(year);
    // mkpath also succeeds when the folder already exists, so repeated calls are harmless.
    if (!QDir().mkpath(folder))
        throw AppError::io(QStringLiteral("Не удалось создать папку ") + folder);
    return folder;
}

QList<MethodologyFile> MethodologyStorage::listForYear(int year)
{
    QList<MethodologyFile> files;
    const QDir folder(directoryForYear(year));
    if (!folder.exists())
        return files;
    // Hidden files are listed too; the order is left to the sort below.
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (entry.suffix().toLower() == QLatin1String("md"))
            files.append({entry.fileName(), entry.filePath()});
    std::sort(files.begin(), files.end(),
              [](const MethodologyFile &a, const MethodologyFile &b) { return a.name.toLower() < b.name.toLower(); });
    return files;
}

QString MethodologyStorage::resolveTargetMarkdownPath(const QString &sourceFileName, int year) const
{
    const QDir folder(ensureYearDirectory(year));
    QString name = sourceFileName;
    // Either kind of slash may separate folders, so only the last part is kept:
    // "docs\plan.v1.docx" becomes "plan.v1.docx", and its stem "plan.v1".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place does not start an extension: ".docx" stays whole and gives ".docx.md",
    // never an empty stem.
    const QString stem = dot > 0 ? name.left(dot) : name;
    QString candidate = folder.filePath(stem + QStringLiteral(".md"));
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = folder.filePath(QStringLiteral("%1 (%2).md").arg(stem).arg(n));
    return candidate;
}
