#include "dumptool/command_line.h"
#include "dumptool/libmdb_output.h"
#include "dumptool/mdb_access_engine.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    // Standard output carries only the result lines and standard error only
    // log lines: what libmdb prints goes to the log as warnings.
    int errFd = -1;
    dumptool::LibmdbOutputGuard guard([&errFd](const QString &line) {
        dumptool::writeAllTo(errFd, dumptool::logLine(QStringLiteral("WARN libmdb: ") + line));
    });
    errFd = guard.errorDescriptor();
    const int outFd = guard.outputDescriptor();
    dumptool::MdbAccessEngine engine;
    dumptool::ToolStreams streams{[outFd](const QByteArray &b) { dumptool::writeAllTo(outFd, b); },
                                  [errFd](const QByteArray &b) { dumptool::writeAllTo(errFd, b); }};
    return dumptool::runCommandLine(args, engine, streams);
}
