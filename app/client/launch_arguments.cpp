#include "client/launch_arguments.h"

#include <QFile>

namespace {

// The process's own command line, NUL-separated, program name first.
QStringList processArgumentsFromSystem()
{
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> parts = file.readAll().split('\0');
    QStringList result;
    // The data ends in a NUL, which leaves one empty piece at the end.
    for (qsizetype i = 1; i + 1 < parts.size(); ++i)
        result.append(QString::fromLocal8Bit(parts[i]));
    return result;
}

} // namespace

QStringList resolveLaunchArguments(int argc, char **argv)
{
    QStringList result;
    for (int i = 1; i < argc; ++i)
        result.append(QString::fromLocal8Bit(argv[i]));
    if (result.isEmpty())
        result = processArgumentsFromSystem();
    return result;
}

bool isServerModeRequested(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("-serv") || argument == QLatin1String("--serv"))
            return true;
    }
    return false;
}
