#include "dumptool/command_line.h"
#include "dumptool/mdb_access_engine.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

namespace {

void writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n <= 0)
            return; // no usable stream: the line is dropped
        p += n;
        left -= n;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    dumptool::MdbAccessEngine engine;
    dumptool::ToolStreams streams{[](const QByteArray &b) { writeAll(1, b); }, [](const QByteArray &b) { writeAll(2, b); }};
    return dumptool::runCommandLine(args, engine, streams);
}
