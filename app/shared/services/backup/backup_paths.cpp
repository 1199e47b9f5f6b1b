#include "shared/services/backup/backup_paths.h"

#include "core/utils/app_error.h"

#include <QDir>
#include <QRegularExpression>

BackupPaths::BackupPaths(QString applicationRoot)
    : _applicationRoot(QDir::cleanPath(applicationRoot.replace(QLatin1Char('\\'), QLatin1Char('/'))))
{
}

QString BackupPaths::path(const QString &relative) const
{
    return QDir::cleanPath(_applicationRoot + QLatin1Char('/') + relative);
}

QString BackupPaths::rootDir() const { return path(QStringLiteral("backups")); }
QString BackupPaths::databaseDir() const { return path(QStringLiteral("backups/database")); }
QString BackupPaths::programDir() const { return path(QStringLiteral("backups/program")); }
QString BackupPaths::oldDir() const { return path(QStringLiteral("backups/old")); }
QString BackupPaths::legacyUpdatesBackupsDir() const { return path(QStringLiteral("updates/backups")); }
QString BackupPaths::legacyUpdatesYearBackupsDir() const { return path(QStringLiteral("updates/backups/year")); }
QString BackupPaths::legacyUpdatesProgramBackupsDir() const { return path(QStringLiteral("updates/backups/program")); }

QString BackupPaths::databaseYearDir(const QString &storageRoot, int year) const
{
    return databaseDir() + QLatin1Char('/') + storageFolderName(storageRoot) + QLatin1Char('/') + QString::number(year);
}

QString BackupPaths::yearBackupZipPath(const QString &reason, const QDateTime &time, const QString &storageRoot,
                                       int year) const
{
    // The reason becomes part of a file name: only a plain word is accepted.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!word.match(reason).hasMatch())
        throw AppError::invalidArgument(QStringLiteral("reason"), QStringLiteral("Некорректная причина бэкапа"), reason);
    const QString dir = databaseYearDir(storageRoot, year);
    return dir + QLatin1Char('/') + formatBackupTimestamp(time) + QLatin1Char('_') + reason + QStringLiteral(".zip");
}

QString BackupPaths::programBackupZipPath(const QDateTime &time) const
{
    return programDir() + QLatin1Char('/') + formatBackupTimestamp(time) + QStringLiteral("_update.zip");
}

QString BackupPaths::formatBackupTimestamp(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("%1%2%3%4%5%6")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

QString BackupPaths::storageFolderName(const QString &storageRoot)
{
    QString p = storageRoot.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!p.isEmpty())
        p = QDir::cleanPath(p);
    if (p == QLatin1String("/"))
        return QStringLiteral("_root");
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const QString last = p.section(QLatin1Char('/'), -1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        throw AppError::invalidArgument(QStringLiteral("storageRoot"),
                                        QStringLiteral("Некорректный путь хранилища для бэкапа: %1").arg(storageRoot),
                                        storageRoot);
    return last;
}
