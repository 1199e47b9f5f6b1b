#include "client/launch_arguments.h"

#include "core/utils/legacy_text.h"

#include <QFile>

namespace {

// An argument that is not UTF-8 keeps its place as an empty text, so that
// the positions of the others do not shift.
QString argumentText(const QByteArray &bytes)
{
    return isWellFormedUtf8(bytes.constData(), bytes.size()) ? QString::fromUtf8(bytes) : QString();
}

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
        result.append(argumentText(parts[i]));
    return result;
}

} // namespace

QStringList resolveLaunchArguments(int argc, char **argv)
{
    QStringList result;
    for (int i = 1; i < argc; ++i)
        result.append(argumentText(QByteArray(argv[i])));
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
