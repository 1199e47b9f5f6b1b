/*
 * Runs the Access dump runner against small shell scripts that stand in for the dump tool, and
 * against the real tool where it has been built. Each script fixes the output, exit code or signal
 * of one run, and the test checks what the runner makes of it: the error text, the progress and
 * stages, or the arguments passed on. The same scripts serve the self-test, and the environment
 * checks are tried with no tool, a missing one, one that is too small and the real one. Tests that
 * need the real tool or the sample databases skip themselves without them.
 */
#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "features/legacy_import/data/access_dump_runner.h"
#include "legacy_import_test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace legacytest;

namespace {

// The macro is joined to the literal after it at compile time, so the build must define it as a
// quoted string.
QString realTool()
{
    return QStringLiteral(ORVANTA_BINARY_DIR "/bin/") + accessdump::toolFileName();
}

QString fixture(const char *name)
{
    return QStringLiteral(ORVANTA_SHARED_DIR "/fixtures/mdb/") + QString::fromLatin1(name);
}

// Gives the message of the AppError, or a marker text when the run succeeds, so that an unexpected
// success shows up as a plain mismatch in EXPECT_EQ. Exceptions of other types pass through and
// fail the test.
QString failureOf(const QString &tool, const QString &input, const QString &output)
{
    try {
        runAccessDump(tool, input, {}, {}, output);
    } catch (const AppError &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

TEST(AccessDumpRunner, ToolSizeLimit)
{
    QTemporaryDir dir;
    // The two sizes sit on either side of the limit: 4095 bytes are refused and 4096 are accepted.
    for (int size : {4095, 4096}) {
        const QString tool = makeFakeDumpTool(dir.path(), "exit 0", size);
        QFile f(tool);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Sets the exact byte count, whatever length the helper wrote.
        f.resize(size);
        f.close();
        if (size == 4095)
            EXPECT_THROW(ensureAccessDumpDependenciesPresent(tool), AppError);
        else
            EXPECT_NO_THROW(ensureAccessDumpDependenciesPresent(tool));
    }
    EXPECT_THROW(ensureAccessDumpDependenciesPresent(dir.filePath("none")), AppError);
}

TEST(AccessDumpRunner, FailedRunsGiveOneReadableLine)
{
    QTemporaryDir dir;
    // "Ошибка" in Windows-1251, as the legacy engine prints it.
    const QByteArray cp1251 = encodeCp1251Bytes(QStringLiteral("Ошибка движка: нет файла"));
    QByteArray octal;
    // Every byte becomes a three-digit octal escape, so the script stays plain ASCII while printf
    // still puts out the raw bytes: "О" is 0xCE and becomes \316, a space is 0x20 and becomes
    // \040.
    for (unsigned char c : cp1251)
        octal += "\\" + QByteArray::number(c, 8).rightJustified(3, '0');
    struct Case { QByteArray body; QString expected; };
    // Text on either stream is reduced to one line, without the line ending and without the
    // leading date and time. With no output at all the exit code is named. Death by a signal
    // outranks whatever was printed and gives the signal number, 9 for KILL and 11 for SEGV.
    const Case cases[] = {
        {"printf '" + octal + "\\r\\n'; exit 2", QStringLiteral("Ошибка движка: нет файла")},
        {"echo '2026-01-01 10:00:00 [OrvantaMdbDump] CLI: FATAL Exception: сломано' >&2; exit 2",
         QStringLiteral("[OrvantaMdbDump] CLI: FATAL Exception: сломано")},
        {"echo 'Access violation at address 0x10' >&2; exit 1", QStringLiteral("Access violation at address 0x10")},
        {"exit 3", QStringLiteral("Ошибка выгрузки Access (код 3)")},
        // Stopped by a signal after a log line: a crash, not that line.
        {"echo '2026-01-01 10:00:00 [OrvantaMdbDump] ovtmain: x user_tables=3' >&2; kill -KILL $$",
         QStringLiteral("Программа выгрузки завершилась аварийно (сигнал 9). Проверьте файлы .mdb года и повторите импорт.")},
        {"echo 'Segmentation fault' >&2; kill -SEGV $$",
         QStringLiteral("Программа выгрузки завершилась аварийно (сигнал 11). Проверьте файлы .mdb года и повторите импорт.")},
    };
    for (const Case &c : cases) {
        const QString tool = makeFakeDumpTool(dir.path(), c.body);
        EXPECT_EQ(failureOf(tool, dir.path(), dir.filePath("out")), c.expected) << c.body.toStdString();
    }
}

TEST(AccessDumpRunner, ProgressStagesAndArguments)
{
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("args"));
    // The script first records its arguments one per line, then prints the stderr lines that move
    // the stages on. The data.mdb line ends in a bare carriage return, and its stage must still be
    // reported. The line on stdout adds no stage.
    const QString tool = makeFakeDumpTool(
        dir.path(), "printf '%s\\n' \"$@\" > " + shellQuoted(record)
                        + "\necho 'x ovtmain: y' >&2\nprintf 'WARN data.mdb: z\\r' >&2\necho 'dump OK: a' >&2\n"
                          "echo 'result line'\nexit 0");
    QList<int> percents;
    QStringList stages;
    // The semicolon and spaces would break this name into several words and commands if a shell
    // ever parsed it.
    const QString input = dir.filePath(QStringLiteral("legacy; rm -rf x"));
    QDir().mkpath(input);
    runAccessDump(tool, input, [&](int p) { percents << p; }, [&](const QString &s) { stages << s; },
                  dir.filePath(QStringLiteral("out")));
    EXPECT_EQ(percents.first(), 6);
    // The estimate by elapsed time, percentForElapsed, stops at 41, so the closing 42 has to be
    // reported apart from it.
    EXPECT_EQ(percents.last(), 42);
    EXPECT_EQ(stages, (QStringList{"Выгрузка Access: запуск утилиты...", "Выгрузка Access: чтение ovtmain.mdb...",
                                   "Выгрузка Access: обработка data*.mdb...",
                                   "Выгрузка Access: подготовка файлов выгрузки...", "Выгрузка Access завершена."}));
    // The path travels as one argument, untouched by any shell.
    EXPECT_EQ(QString::fromUtf8(readText(record)),
              QStringLiteral("--input\n%1\n--output\n%2\n").arg(input, dir.filePath(QStringLiteral("out"))));
}

TEST(AccessDumpRunner, NonAsciiDirectoryGoesThroughATemporaryLink)
{
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("input"));
    // Both a good and a failing exit are tried, because the link has to go in either case.
    for (int exitCode : {0, 2}) {
        // The second argument is the value after --input. Listing it proves that the link leads to
        // a directory while the tool runs: if it did not, the script would exit with 9 and the run
        // with code 0 would throw.
        const QString tool = makeFakeDumpTool(
            dir.path(), "printf '%s' \"$2\" > " + shellQuoted(record) + "\nls \"$2\" > /dev/null || exit 9\nexit "
                            + QByteArray::number(exitCode));
        const QString legacy = dir.filePath(QStringLiteral("Отчёт 2019"));
        QDir().mkpath(legacy);
        if (exitCode == 0)
            EXPECT_NO_THROW(runAccessDump(tool, legacy, {}, {}, dir.filePath("out")));
        else
            EXPECT_THROW(runAccessDump(tool, legacy, {}, {}, dir.filePath("out")), AppError);
        const QString passed = QString::fromUtf8(readText(record));
        EXPECT_TRUE(QFileInfo(passed).fileName().startsWith(QStringLiteral("orvanta_bde_in_"))) << passed.toStdString();
        // isSymLink is also true for a link whose target is gone, so this shows that the link
        // itself was removed.
        EXPECT_FALSE(QFileInfo(passed).isSymLink());
        EXPECT_TRUE(QFileInfo(legacy).isDir()); // only the link went
    }
    // A plain ASCII path must arrive unchanged. This relies on the temporary directory having an
    // ASCII path as well.
    const QString ascii = dir.filePath(QStringLiteral("plain"));
    QDir().mkpath(ascii);
    const QString tool = makeFakeDumpTool(dir.path(), "printf '%s' \"$2\" > " + shellQuoted(record));
    runAccessDump(tool, ascii, {}, {}, dir.filePath("out"));
    EXPECT_EQ(QString::fromUtf8(readText(record)), ascii);
    // The script would exit with 0, so this failure comes from the runner itself, and it names the
    // path the caller gave, not a link.
    EXPECT_EQ(failureOf(tool, dir.filePath(QStringLiteral("нет")), dir.filePath("out")),
              QStringLiteral("Каталог года не найден: ") + dir.filePath(QStringLiteral("нет")));
}

TEST(AccessDumpRunner, ToolThatCannotStart)
{
    QTemporaryDir dir;
    // The padding takes the file over the 4096-byte minimum, so its size cannot be the reason for
    // the failure. With the execute permission set below, what fails is starting it, as its
    // interpreter does not exist.
    QByteArray script = "#!/nonexistent/interpreter\n" + QByteArray(5000, '#');
    const QString tool = dir.filePath(accessdump::toolFileName());
    writeText(tool, script);
    QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_THROW(runAccessDump(tool, dir.path(), {}, {}, dir.filePath("out")), AppError);
}

TEST(AccessDumpRunner, SelfTestResults)
{
    QTemporaryDir dir;
    struct Case { QByteArray body; bool ok; QString message; };
    // Success needs both the word bde_ok and exit code 0. Otherwise the message is the trimmed
    // stderr, then the trimmed stdout, then the exit code, so "bde_ok" with code 4 is a failure
    // whose message reads "bde_ok".
    const Case cases[] = {
        {"echo bde_ok; exit 0", true, QStringLiteral("mdbtools: тестовое подключение к .mdb выполнено.")},
        {"echo 'no engine' >&2; echo out; exit 0", false, QStringLiteral("no engine")},
        {"echo ' out only '; exit 0", false, QStringLiteral("out only")},
        {"exit 0", false, QStringLiteral("Код выхода 0")},
        {"echo bde_ok; exit 4", false, QStringLiteral("bde_ok")},
    };
    for (const Case &c : cases) {
        const AccessDumpProbeResult r = runAccessDumpBdeProbe(makeFakeDumpTool(dir.path(), c.body));
        EXPECT_EQ(r.ok, c.ok) << c.body.toStdString();
        EXPECT_EQ(r.message, c.message) << c.body.toStdString();
    }
}

TEST(AccessDumpRunner, EnvironmentChecks)
{
    // Shortens each result to "id:status". The status text has the form
    // "AccessImportCheckStatus.warning", and section() keeps the part after the dot.
    auto ids = [](const QList<AccessImportCheckResult> &checks) {
        QStringList out;
        for (const auto &c : checks)
            out << c.id + QLatin1Char(':') + accessImportCheckStatusText(c.status).section(QLatin1Char('.'), 1);
        return out;
    };
    // Without a path the database check cannot run and is only a warning; it is the dump_exe error
    // that blocks the import.
    const auto none = runAccessImportEnvironmentChecks(std::nullopt);
    EXPECT_EQ(ids(none), (QStringList{"os:ok", "dump_exe:error", "runtime_db:warning"}));
    EXPECT_EQ(none[1].detail, QStringLiteral("Не найдена %1.").arg(accessdump::toolFileName()));
    EXPECT_EQ(none[2].detail, QStringLiteral("Не проверялось: нет пути к утилите."));
    EXPECT_TRUE(accessImportHasBlockingFailures(none));
    const auto missing = runAccessImportEnvironmentChecks(QStringLiteral("/nowhere/tool"));
    EXPECT_EQ(missing[1].detail, QStringLiteral("Файл не найден: /nowhere/tool"));

    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small"));
    writeText(small, "#!/bin/sh\n");
    // A path to nothing is reported as a check result, but a file that exists and is too small, 10
    // bytes here, throws.
    EXPECT_THROW(runAccessImportEnvironmentChecks(small), AppError);

    if (!QFileInfo::exists(realTool()))
        GTEST_SKIP() << "the dump tool is not built";
    const auto real = runAccessImportEnvironmentChecks(realTool());
    // Stops the test on a wrong count, since the lines below index up to 5.
    ASSERT_EQ(real.size(), 6);
    EXPECT_EQ(real[1].status, AccessImportCheckStatus::ok);
    EXPECT_EQ(real[1].detail, accessdump::toolFileName() + QStringLiteral(" → ") + realTool());
    EXPECT_EQ(real[3].id, QStringLiteral("bde"));
    EXPECT_EQ(real[3].status, AccessImportCheckStatus::ok);
    EXPECT_EQ(real[5].id, QStringLiteral("runtime_db"));
    EXPECT_EQ(real[5].status, AccessImportCheckStatus::ok) << real[5].detail.value_or(QString()).toStdString();
    EXPECT_FALSE(accessImportHasBlockingFailures(real));
}

TEST(AccessDumpRunner, RealToolDumpsTheSamples)
{
    if (!QFileInfo::exists(realTool()) || !QFileInfo::exists(fixture("nwind.mdb")))
        GTEST_SKIP() << "the dump tool or the sample databases are missing";
    QTemporaryDir in, out;
    // The samples are copied under the names the dump looks for: ovtmain.mdb fills the ovtmain
    // folder, and data0.mdb becomes data/annual.json.
    ASSERT_TRUE(QFile::copy(fixture("nwind.mdb"), in.filePath(QStringLiteral("ovtmain.mdb"))));
    ASSERT_TRUE(QFile::copy(fixture("DateTestDatabase.mdb"), in.filePath(QStringLiteral("data0.mdb"))));
    QStringList stages;
    runAccessDump(realTool(), in.path(), {}, [&](const QString &s) { stages << s; }, out.path());
    EXPECT_TRUE(QFileInfo(out.filePath(QStringLiteral("manifest.json"))).isFile());
    EXPECT_TRUE(QFileInfo(out.filePath(QStringLiteral("ovtmain/Orders.json"))).isFile());
    EXPECT_TRUE(QFileInfo(out.filePath(QStringLiteral("data/annual.json"))).isFile());
    EXPECT_TRUE(stages.contains(QStringLiteral("Выгрузка Access: подготовка файлов выгрузки...")));
    // A missing directory with an ASCII path needs no link and reaches the tool, so the message is
    // the tool's own and not the runner's "Каталог года не найден".
    EXPECT_EQ(failureOf(realTool(), out.filePath("none"), out.filePath("o2")),
              QStringLiteral("ovtmain.mdb not found in input directory"));
}
