#pragma once

#include "dumptool/legacy_access_database.h"

#include <QStringList>
#include <functional>

namespace dumptool {

// Where the tool's output goes: result lines to standard output, log lines
// to standard error. Both are written as given (the caller adds nothing).
struct ToolStreams {
    std::function<void(const QByteArray &)> out;
    std::function<void(const QByteArray &)> err;
};

// The log line: "yyyy-mm-dd hh:nn:ss [OrvantaMdbDump] <message>" + CR LF.
QByteArray logLine(const QString &message);

// The whole command line; returns the exit code (0, 1 or 2).
int runCommandLine(const QStringList &arguments, LegacyAccessEngine &engine, const ToolStreams &streams);
// The self-test: 0 when Access files can be opened, else 1.
int probeBde(LegacyAccessEngine &engine, const ToolStreams &streams);

} // namespace dumptool
