#include "dumptool/command_line.h"

#include "dumptool/dump_text.h"
#include "dumptool/year_dump.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

namespace dumptool {

namespace {

void printLine(const ToolStreams &s, const QString &text)
{
    s.out(text.toUtf8() + "\r\n");
}

void log(const ToolStreams &s, const QString &message)
{
    s.err(logLine(message));
}

} // namespace

QByteArray logLine(const QString &message)
{
    return (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" [OrvantaMdbDump] ")
            + message + QStringLiteral("\r\n"))
        .toUtf8();
}

int probeBde(LegacyAccessEngine &engine, const ToolStreams &streams)
{
    // A one-byte file: an engine that can open Access files refuses it with
    // a format error, which proves the engine works.
    QTemporaryFile probe(QDir::tempPath() + QStringLiteral("/orvanta_bde_probe_XXXXXX.mdb"));
    if (!probe.open())
        throw DumpError(QStringLiteral("EFCreateError"), QStringLiteral("Cannot create file \"%1\". %2").arg(probe.fileTemplate(), probe.errorString()));
    probe.write(QByteArray(1, '\0'));
    probe.flush();
    probe.close();
    try {
        auto db = engine.open(probe.fileName());
        db.reset();
        printLine(streams, QStringLiteral("bde_ok"));
        return 0;
    } catch (const DumpError &e) {
        if (isDatabaseFormatError(e.message())) {
            printLine(streams, QStringLiteral("bde_ok"));
            return 0;
        }
        printLine(streams, e.message());
        return 1;
    }
}

int runCommandLine(const QStringList &arguments, LegacyAccessEngine &engine, const ToolStreams &streams)
{
    QString input;
    QString output;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--probe-bde")) {
            try {
                return probeBde(engine, streams);
            } catch (const DumpError &e) {
                log(streams, QStringLiteral("probe-bde FATAL: ") + e.message());
                printLine(streams, e.message());
                return 1;
            } catch (const std::exception &e) {
                log(streams, QStringLiteral("probe-bde FATAL: ") + QString::fromUtf8(e.what()));
                printLine(streams, QString::fromUtf8(e.what()));
                return 1;
            }
        }
        if (a == QLatin1String("--input") && i + 1 < arguments.size()) {
            input = arguments[++i];
        } else if (a == QLatin1String("--output") && i + 1 < arguments.size()) {
            output = arguments[++i];
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            printLine(streams, QStringLiteral("Usage: OrvantaMdbDump --input <legacy_year_dir> --output <staging_dir>"));
            printLine(streams, QStringLiteral("       OrvantaMdbDump --probe-bde"));
            return 0;
        }
    }
    if (input.isEmpty() || output.isEmpty()) {
        log(streams, QStringLiteral("ERROR: missing --input or --output"));
        printLine(streams, QStringLiteral("Required: --input and --output"));
        return 1;
    }
    try {
        YearDump dump(engine, [&](const QString &m) { log(streams, m); });
        dump.dumpYearDirectory(input, output);
        return 0;
    } catch (const DumpError &e) {
        log(streams, QStringLiteral("CLI: FATAL %1: %2").arg(e.className(), e.message()));
        printLine(streams, e.message());
        return 2;
    } catch (const std::exception &e) {
        log(streams, QStringLiteral("CLI: FATAL Exception: ") + QString::fromUtf8(e.what()));
        printLine(streams, QString::fromUtf8(e.what()));
        return 2;
    }
}

} // namespace dumptool
