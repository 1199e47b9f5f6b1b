#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

// What /proc shows of other processes: the children of one, whether one has
// ended, what its descriptors are open on.

// The fields of /proc/<pid>/stat after the name (state first), which may
// hold blanks and brackets itself; empty once the process is gone.
inline QList<QByteArray> processStatFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

inline QList<qint64> childProcessesOf(qint64 parent)
{
    QList<qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QList<QByteArray> fields = processStatFields(pid);
        if (fields.size() > 1 && fields[1].toLongLong() == parent)
            children << pid;
    }
    return children;
}

// The state of a process by its id: gone, or a zombie nobody reaps yet,
// counts as ended.
inline bool processEnded(qint64 pid)
{
    const QList<QByteArray> fields = processStatFields(pid);
    return fields.isEmpty() || fields.front() == "Z" || fields.front() == "X";
}

// What each open descriptor of the process names ("socket:[…]",
// "pipe:[…]", a file's path), by descriptor number.
inline QStringList openDescriptorsOf(qint64 pid)
{
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    QStringList targets;
    for (const QString &fd : QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        targets << fd + QStringLiteral(" → ") + QFileInfo(folder + QLatin1Char('/') + fd).symLinkTarget();
    return targets;
}
