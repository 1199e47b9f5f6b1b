/*
 * Checks the year dump and its command line down to the exact bytes of the JSON files, manifest,
 * log lines and console output. The first tests describe databases in memory through the fake
 * engine; where a directory is scanned, empty files on disk supply the names and the engine
 * supplies the content under the same names. The later tests copy sample databases under the names
 * the dump looks for, read them with the real engine and finally start the built tool as a
 * process.
 */
#include "dumptool/command_line.h"
#include "dumptool/mdb_access_engine.h"
#include "dumptool/year_dump.h"
#include "dumped_rows.h"
#include "fake_access_engine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using namespace dumptool;

namespace {

// An unreadable file gives "<missing>", which differs from the text of an empty file and from any
// expected JSON.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates an empty file, or empties an existing one, so that a directory scan finds the name. A
// failed assertion here ends only this helper, not the calling test.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// Collects both output streams of a run in memory, joining the pieces in the order they are
// written. The callbacks from streams() hold a pointer to this object, so it must stay alive and
// in place while they are in use.
struct Captured {
    QByteArray out, err;
    ToolStreams streams()
    {
        return {[this](const QByteArray &b) { out += b; }, [this](const QByteArray &b) { err += b; }};
    }
};

// Builds a table with one row per value. A null QVariant gives a null value, and an empty list
// gives a table that has its column but no rows.
fake::Table oneColumn(const QString &name, int kind, std::vector<QVariant> values)
{
    fake::Table t;
    t.columns.push_back({name, kind});
    for (auto &v : values)
        t.rows.push_back({v});
    return t;
}

} // namespace

TEST(YearDumpFake, FieldKindsBecomeTheirJson)
{
    struct Case { int kind; QVariant value; const char *json; };
    const QDateTime dt(QDate(2023, 7, 1), QTime(13, 45, 6, 7));
    // Booleans are written as 1 and 0, and binary kinds as null even when they hold bytes. One
    // date value serves three kinds: Date clears the time, Time puts it on 0001-01-01, and
    // DateTime keeps both. Kind 25 stays a quoted string although its text is all digits. An empty
    // string stays "" and is not mixed up with null.
    const Case cases[] = {
        {FieldKind::Smallint, -12, "-12"},
        {FieldKind::AutoInc, 7, "7"},
        {FieldKind::Boolean, true, "1"},
        {FieldKind::Boolean, false, "0"},
        {FieldKind::Currency, 12.5, "12.5"},
        {FieldKind::Currency, 100.0, "100"},
        {FieldKind::Float, 0.25, "0.25"},
        {FieldKind::Date, dt, "\"2023-07-01T00:00:00.0000000\""},
        {FieldKind::Time, dt, "\"0001-01-01T13:45:06.0070000\""},
        {FieldKind::DateTime, dt, "\"2023-07-01T13:45:06.0070000\""},
        {FieldKind::Blob, QByteArray("x"), "null"},
        {FieldKind::VarBytes, QByteArray("x"), "null"},
        {FieldKind::String, QStringLiteral("Строка \"1\""), "\"\\u0421\\u0442\\u0440\\u043e\\u043a\\u0430 \\\"1\\\"\""},
        {FieldKind::String, QStringLiteral(""), "\"\""},
        {25, QStringLiteral("12345678901234"), "\"12345678901234\""},
        {FieldKind::Memo, QVariant(), "null"},
        {FieldKind::Integer, QVariant(), "null"},
        {FieldKind::Boolean, QVariant(), "null"},
    };
    QTemporaryDir dir;
    fake::Engine engine;
    for (const auto &c : cases) {
        fake::Table t = oneColumn(QStringLiteral("Поле"), c.kind, {c.value});
        fake::Rows rows(t);
        YearDump dump(engine, [](const QString &) {});
        // Each case writes to the same path, so the comparison also shows that an earlier file is
        // replaced and not appended to.
        const QString path = dir.filePath(QStringLiteral("t.json"));
        dump.writeRowsAsJson(rows, path, QStringLiteral("Поле"));
        EXPECT_EQ(readFile(path), QByteArray("[{\"\\u041f\\u043e\\u043b\\u0435\":") + c.json + "}]") << c.kind;
    }
}

TEST(YearDumpFake, UnreadableValueIsWarnedAndNull)
{
    fake::Table t;
    t.columns = {{QStringLiteral("a"), FieldKind::Float}, {QStringLiteral("b"), FieldKind::Integer}};
    // The fake reader throws for the text "x" in a Float column. Only that field may become null:
    // column b of the same row and the whole second row still have to be written.
    t.rows = {{QStringLiteral("x"), 1}, {2.5, 2}};
    fake::Rows rows(t);
    QStringList logs;
    fake::Engine engine;
    YearDump dump(engine, [&](const QString &m) { logs << m; });
    QTemporaryDir dir;
    dump.writeRowsAsJson(rows, dir.filePath(QStringLiteral("t.json")), QStringLiteral("t"));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("t.json"))), QByteArray(R"([{"a":null,"b":1},{"a":2.5,"b":2}])"));
    ASSERT_EQ(logs.size(), 1);
    // The number after dt= is the field kind, here 6 for Float, followed by the class name and
    // message of the error.
    EXPECT_EQ(logs[0], QStringLiteral("WARN json field a dt=6 EConvertError: не число"));
}

// JSON has no NaN or infinity: such a value is written as null, so that the
// file stays JSON, and the warning names the table and the row.
TEST(YearDumpFake, NonFiniteNumbersAreWarnedAndNull)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        int kind;
        double value;
        const char *json;
        const char *warning;
    } cases[] = {
        {FieldKind::Float, nan, "null", "значение NaN"},
        {FieldKind::Float, inf, "null", "значение +Inf"},
        {FieldKind::Float, -inf, "null", "значение -Inf"},
        {FieldKind::Currency, nan, "null", "значение NaN"},
        {FieldKind::Bcd, -inf, "null", "значение -Inf"},
        {FieldKind::Float, 2.5, "2.5", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        fake::Table t;
        t.columns = {{QStringLiteral("row"), FieldKind::Integer}, {QStringLiteral("data"), c.kind}};
        // The first row holds an ordinary number and the value under test comes second, so "строка
        // 2" in the warning shows that rows are counted from 1. The 1.0 is written as 1, without a
        // decimal part.
        t.rows = {{1, 1.0}, {2, c.value}};
        fake::Engine engine;
        engine.files[QStringLiteral("data0.mdb")].tables[QStringLiteral("Data")] = t;
        QStringList logs;
        YearDump dump(engine, [&](const QString &m) { logs << m; });
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("annual.json"));
        // The dump goes through the data database because the warning names the table Data and the
        // file data0.mdb.
        dump.dumpDataDatabase(dir.filePath(QStringLiteral("data0.mdb")), target);
        const QByteArray written = readFile(target);
        EXPECT_EQ(written, QByteArray(R"([{"row":1,"data":1},{"row":2,"data":)") + c.json + "}]");
        EXPECT_EQ(dumpedRows(written).size(), 2);
        // A null warning marks the finite value, which must be written without any log line.
        if (!c.warning) {
            EXPECT_TRUE(logs.isEmpty()) << logs.join(QLatin1Char('\n')).toStdString();
            continue;
        }
        ASSERT_EQ(logs.size(), 1);
        EXPECT_EQ(logs[0], QStringLiteral("WARN json field data dt=%1 ENonFiniteNumber: %2 не записывается в JSON, "
                                          "записан null (таблица «Data» базы data0.mdb, строка 2)")
                               .arg(c.kind)
                               .arg(QString::fromUtf8(c.warning)));
    }
}

// Each table holds its own name as its only value, so the written file tells which table was read.
// Data is preferred to RepData, both are found in any letter case, and other tables are not used
// in their place.
TEST(YearDumpFake, DataTableChoice)
{
    struct Case { QStringList tables; QString chosen; };
    const Case cases[] = {
        {{"Data", "RepData"}, "Data"},
        {{"data"}, "data"},
        {{"RepData", "Other"}, "RepData"},
        {{"repdata"}, "repdata"},
        {{"Other"}, ""},
    };
    for (const auto &c : cases) {
        fake::Engine engine;
        fake::Database db;
        for (const QString &name : c.tables)
            db.tables[name] = oneColumn(QStringLiteral("src"), FieldKind::String, {name});
        engine.files[QStringLiteral("data5.mdb")] = db;
        QStringList logs;
        YearDump dump(engine, [&](const QString &m) { logs << m; });
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("sub_5.json"));
        dump.dumpDataDatabase(dir.filePath(QStringLiteral("data5.mdb")), target);
        if (c.chosen.isEmpty()) {
            // A database with neither table is no error: its file is still written as an empty
            // list, with one warning that gives the target path.
            EXPECT_EQ(readFile(target), QByteArray("[]"));
            ASSERT_EQ(logs.size(), 1);
            EXPECT_EQ(logs[0], QStringLiteral("WARN data.mdb: нет таблицы Data, пустой JSON: ") + target);
        } else {
            EXPECT_EQ(readFile(target), "[{\"src\":\"" + c.chosen.toLatin1() + "\"}]");
            EXPECT_TRUE(logs.isEmpty());
        }
    }
}

TEST(YearDumpFake, MainOnlyYear)
{
    fake::Engine engine;
    fake::Database main;
    main.tables[QStringLiteral("A:B")] = oneColumn(QStringLiteral("v"), FieldKind::Integer, {1});
    // A system table: it gets no file and is left out of the count, so user_tables is 2, for "A:B"
    // and "empty".
    main.tables[QStringLiteral("MSysObjects")] = oneColumn(QStringLiteral("v"), FieldKind::Integer, {3});
    main.tables[QStringLiteral("empty")] = oneColumn(QStringLiteral("v"), FieldKind::Integer, {});
    engine.files[QStringLiteral("OVTMAIN.MDB")] = main;
    QTemporaryDir in, out;
    // The main database is found although its name is in capitals. The fake engine compares names
    // exactly, so the dump must open the file under the spelling found on disk.
    touch(in.filePath(QStringLiteral("OVTMAIN.MDB")));
    touch(in.filePath(QStringLiteral("data.mdb"))); // not a data database: skipped
    QStringList logs;
    YearDump dump(engine, [&](const QString &m) { logs << m; });
    dump.dumpYearDirectory(in.path(), out.path());

    QDir ovt(out.filePath(QStringLiteral("ovtmain")));
    EXPECT_EQ(ovt.entryList(QDir::Files), (QStringList{"A_B.json", "empty.json"}));
    EXPECT_EQ(readFile(ovt.filePath(QStringLiteral("A_B.json"))), QByteArray(R"([{"v":1}])"));
    EXPECT_EQ(readFile(ovt.filePath(QStringLiteral("empty.json"))), QByteArray("[]"));
    // Holds whether the folder is empty or was not created, since listing a folder that does not
    // exist also gives nothing.
    EXPECT_TRUE(QDir(out.filePath(QStringLiteral("data"))).entryList(QDir::Files).isEmpty());
    // The manifest has Windows line ends and none after the last brace. An empty data list still
    // takes two lines. The path is cleaned here because the dump writes it in cleaned form.
    const QByteArray expected = "{\r\n  \"inputDir\": \"" + QDir::cleanPath(in.path()).toUtf8()
                                + "\",\r\n  \"ovtmain\": \"ovtmain\",\r\n  \"data\": [\r\n  ]\r\n}";
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("manifest.json"))), expected);
    // Exactly two lines: the skipped data.mdb and the system table leave no trace in the log.
    ASSERT_EQ(logs.size(), 2);
    EXPECT_TRUE(logs[0].endsWith(QStringLiteral("OVTMAIN.MDB user_tables=2")));
    EXPECT_EQ(logs[1], QStringLiteral("dump OK: %1 -> %2").arg(QDir::cleanPath(in.path()), QDir::cleanPath(out.path())));
}

// A table without a name, or two tables whose files would be one (one file
// written over the other), is a damaged catalogue: the dump stops before it
// writes any table, with no manifest.
TEST(YearDumpFake, NamesThatLoseATableStopTheDump)
{
    // The expected messages follow the sorted order of the map, not the order of the list: "FORMS"
    // sorts before "forms" and is named first, while the file name shown is that of the second
    // table. Names that differ only in case count as one file, and a name made of spaces counts as
    // no name.
    const struct {
        QStringList tables;
        const char *message;
    } cases[] = {
        {{QStringLiteral("A:B"), QStringLiteral("A?B")},
         "Таблицы «A:B» и «A?B» базы ovtmain.mdb попадают в один файл выгрузки «A_B.json»"},
        {{QStringLiteral("Forms"), QStringLiteral("")}, "У таблицы базы ovtmain.mdb нет имени"},
        {{QStringLiteral("  "), QStringLiteral("Forms")}, "У таблицы базы ovtmain.mdb нет имени"},
        {{QStringLiteral("forms"), QStringLiteral("FORMS")},
         "Таблицы «FORMS» и «forms» базы ovtmain.mdb попадают в один файл выгрузки «forms.json»"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tables.join(u'|').toStdString());
        fake::Engine engine;
        fake::Database main;
        for (const QString &t : c.tables)
            main.tables[t] = oneColumn(QStringLiteral("v"), FieldKind::Integer, {1});
        engine.files[QStringLiteral("ovtmain.mdb")] = main;
        QTemporaryDir in, out;
        touch(in.filePath(QStringLiteral("ovtmain.mdb")));
        YearDump dump(engine, [](const QString &) {});
        QString message;
        try {
            dump.dumpYearDirectory(in.path(), out.path());
        } catch (const DumpError &e) {
            message = e.message();
        }
        // Only the start is compared, as the message may go on. If nothing is thrown the message
        // stays empty and this check fails.
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.message))) << message.toStdString();
        EXPECT_TRUE(QDir(out.filePath(QStringLiteral("ovtmain"))).entryList(QDir::Files).isEmpty());
        EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("manifest.json"))));
    }
}

TEST(YearDumpFake, MissingMainDatabaseWritesNothing)
{
    fake::Engine engine;
    QTemporaryDir in, out;
    YearDump dump(engine, [](const QString &) {});
    try {
        // The output folder does not exist yet, so the check at the end can show that the main
        // database is looked for before anything is created.
        dump.dumpYearDirectory(in.path(), out.filePath(QStringLiteral("stage")));
        FAIL();
    } catch (const DumpError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ovtmain.mdb not found in input directory"));
    }
    EXPECT_FALSE(QDir(out.filePath(QStringLiteral("stage"))).exists());
}

TEST(DumpCommandLine, Arguments)
{
    struct Case { QStringList args; int code; QByteArray out; };
    const QByteArray usage = "Usage: OrvantaMdbDump --input <legacy_year_dir> --output <staging_dir>\r\n"
                             "       OrvantaMdbDump --probe-bde\r\n";
    const QByteArray required = "Required: --input and --output\r\n";
    // Of --help and --probe-bde the first one given decides. Option names must be in lower case.
    // An option without a value, or with another option's name where its value belongs, leaves the
    // pair incomplete and ends in code 1.
    const Case cases[] = {
        {{}, 1, required},
        {{"--help", "--probe-bde"}, 0, usage},
        {{"-h"}, 0, usage},
        {{"--probe-bde", "--help"}, 0, "bde_ok\r\n"},
        {{"--input", "--output", "x"}, 1, required},
        {{"--INPUT", "a", "--OUTPUT", "b"}, 1, required},
        {{"--input", "a", "--output"}, 1, required},
    };
    for (const auto &c : cases) {
        fake::Engine engine;
        Captured cap;
        EXPECT_EQ(runCommandLine(c.args, engine, cap.streams()), c.code) << c.args.join(' ').toStdString();
        EXPECT_EQ(cap.out, c.out) << c.args.join(' ').toStdString();
        // A missing argument is reported twice: a short line on standard output and a log line on
        // standard error. Only the end of the log is compared, since the line begins with the
        // current time.
        if (c.out == required) {
            EXPECT_TRUE(cap.err.endsWith("[OrvantaMdbDump] ERROR: missing --input or --output\r\n"));
        }
    }
}

TEST(DumpCommandLine, LaterInputWinsAndFailureIsExitTwo)
{
    fake::Engine engine;
    QTemporaryDir a, b, out;
    // Only the second folder holds a main database, so the first run can succeed only if the later
    // --input replaces the earlier one.
    touch(b.filePath(QStringLiteral("ovtmain.mdb")));
    // A main database without any tables is still a valid dump and gets its manifest.
    engine.files[QStringLiteral("ovtmain.mdb")] = fake::Database{};
    Captured ok;
    EXPECT_EQ(runCommandLine({"--input", a.path(), "--input", b.path(), "--output", out.path()}, engine, ok.streams()), 0);
    EXPECT_TRUE(ok.out.isEmpty());
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("manifest.json"))));

    Captured failed;
    // A failed dump ends in 2, unlike the 1 for wrong arguments. Standard output carries the bare
    // message, and standard error the same text marked as fatal.
    EXPECT_EQ(runCommandLine({"--input", a.path(), "--output", out.path()}, engine, failed.streams()), 2);
    EXPECT_EQ(failed.out, QByteArray("ovtmain.mdb not found in input directory\r\n"));
    EXPECT_TRUE(failed.err.contains("[OrvantaMdbDump] CLI: FATAL Exception: ovtmain.mdb not found in input directory\r\n"));
}

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(ORVANTA_SHARED_DIR "/fixtures/mdb/") + QString::fromLatin1(name);
}

// Counts the rows straight from the reader, as a measure that does not depend on the written JSON.
// The rows are declared after the database and so are destroyed before it.
qint64 countRows(LegacyAccessEngine &engine, const QString &file, const QString &table)
{
    auto db = engine.open(file);
    auto rows = db->selectAll(table);
    qint64 n = 0;
    while (rows->next())
        ++n;
    return n;
}

} // namespace

TEST(DumpRealSamples, DumpsEveryTableOfBothJetVersions)
{
    if (!QFile::exists(fixture("nwind.mdb")))
        GTEST_SKIP() << "sample databases are missing";
    QTemporaryDir in, out;
    ASSERT_TRUE(QFile::copy(fixture("nwind.mdb"), in.filePath(QStringLiteral("ovtmain.mdb"))));
    // The number in the name selects the output file: data0 gives annual.json, data12 gives
    // sub_12.json and DATA3 gives sub_3.json. The number is kept as text, so data00 below gives
    // sub_00.json and not a second annual.json.
    for (const char *name : {"data0.mdb", "data12.mdb", "DATA3.MDB"})
        ASSERT_TRUE(QFile::copy(fixture("DateTestDatabase.mdb"), in.filePath(QString::fromLatin1(name))));
    ASSERT_TRUE(QFile::copy(fixture("nwind.mdb"), in.filePath(QStringLiteral("data00.mdb"))));

    MdbAccessEngine engine;
    QStringList logs;
    YearDump dump(engine, [&](const QString &m) { logs << m; });
    dump.dumpYearDirectory(in.path(), out.path());

    const QStringList expected = {"Categories.json", "Customers.json", "Employees.json", "Order Details.json",
                                  "Orders.json", "Products.json", "Shippers.json", "Suppliers.json",
                                  QStringLiteral("Umsätze.json")};
    QStringList files = QDir(out.filePath(QStringLiteral("ovtmain"))).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, expected);
    // The nine counted tables are the nine files listed above, so the system tables of a real
    // database are left out too.
    EXPECT_TRUE(logs[0].endsWith(QStringLiteral("user_tables=9"))) << logs[0].toStdString();

    auto db = engine.open(in.filePath(QStringLiteral("ovtmain.mdb")));
    for (const QString &table : db->tableNames()) {
        // The table name can be used as the file name here because none of these names holds a
        // character that would be replaced.
        const QByteArray bytes = readFile(out.filePath(QStringLiteral("ovtmain/") + table + QStringLiteral(".json")));
        // Each byte must be printable ASCII, which also rules out line breaks: a table file is a
        // single line, and letters such as ä appear only as escapes.
        for (char c : bytes)
            ASSERT_TRUE(c >= 32 && c <= 126) << table.toStdString();
        const QJsonArray parsed = dumpedRows(bytes);
        EXPECT_EQ(qint64(parsed.size()), countRows(engine, in.filePath(QStringLiteral("ovtmain.mdb")), table))
            << table.toStdString();
    }
    const QJsonArray details = dumpedRows(readFile(out.filePath(QStringLiteral("ovtmain/Order Details.json"))));
    EXPECT_EQ(details.size(), 2155);
    // Pictures are not exported: the field stays in the row with null as its value.
    EXPECT_TRUE(readFile(out.filePath(QStringLiteral("ovtmain/Employees.json"))).contains("\"Photo\":null"));

    // The Jet 4 sample has no data table; the Jet 3 copy named data00 has none either.
    for (const char *json : {"annual.json", "sub_12.json", "sub_3.json", "sub_00.json"})
        EXPECT_EQ(readFile(out.filePath(QStringLiteral("data/") + QString::fromLatin1(json))), QByteArray("[]")) << json;
    const QByteArray manifest = readFile(out.filePath(QStringLiteral("manifest.json")));
    // Entries are separated by a comma, and the last one closes without it. DATA3 comes last
    // although 12 is the larger number, so the entries are not in numeric order.
    EXPECT_TRUE(manifest.contains("    \"file\": \"data00.mdb\",\r\n    \"json\": \"data/sub_00.json\"\r\n  },\r\n"));
    EXPECT_TRUE(manifest.endsWith("    \"json\": \"data/sub_3.json\"\r\n  }\r\n  ]\r\n}"));
}

TEST(DumpRealSamples, Jet4DatesAndTableName)
{
    if (!QFile::exists(fixture("DateTestDatabase.mdb")))
        GTEST_SKIP() << "sample databases are missing";
    QTemporaryDir in, out;
    // The mixed-case name is accepted, and the output folder is still called ovtmain in lower
    // case.
    ASSERT_TRUE(QFile::copy(fixture("DateTestDatabase.mdb"), in.filePath(QStringLiteral("OvtMain.mdb"))));
    MdbAccessEngine engine;
    YearDump dump(engine, [](const QString &) {});
    dump.dumpYearDirectory(in.path(), out.path());
    const QJsonArray rows = dumpedRows(readFile(out.filePath(QStringLiteral("ovtmain/DateTest.json"))));
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows.at(0)["IDCol"], QJsonValue(1));
    EXPECT_EQ(rows.at(0)["DateTimeCol"], QJsonValue(QStringLiteral("2021-12-02T00:00:00.0000000")));
    EXPECT_EQ(rows.at(1)["DateTimeCol"], QJsonValue(QStringLiteral("9999-01-01T00:00:00.0000000")));
    // This date lies before 30 December 1899, day zero of Access dates, so it is stored as a
    // negative day number.
    EXPECT_EQ(rows.at(2)["DateTimeCol"], QJsonValue(QStringLiteral("1898-01-01T00:00:00.0000000")));
    EXPECT_EQ(rows.at(0)["LongTextCol"], QJsonValue(QStringLiteral("Hello")));
}

TEST(DumpRealSamples, ProbeAndProcessInterface)
{
    MdbAccessEngine engine;
    Captured cap;
    // The probe is checked inside this process first, so it is covered even when the rest is
    // skipped because the tool is not built.
    EXPECT_EQ(probeBde(engine, cap.streams()), 0);
    EXPECT_EQ(cap.out, QByteArray("bde_ok\r\n"));

    const QString exe = QStringLiteral(ORVANTA_BINARY_DIR "/bin/OrvantaMdbDump");
    if (!QFile::exists(exe))
        GTEST_SKIP() << "the tool is not built";
    QTemporaryDir in, out;
    QProcess p;
    // An empty input folder is enough to follow a failure all the way out of the process: exit
    // code, standard output and log.
    p.start(exe, {"--input", in.path(), "--output", out.path()});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray("ovtmain.mdb not found in input directory\r\n"));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The pattern is anchored at both ends, so standard error must hold this one line and nothing
    // else.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                    "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\[OrvantaMdbDump\\] CLI: FATAL Exception: ovtmain.mdb not found in input directory\r\n$"))
                    .match(err)
                    .hasMatch())
        << err.toStdString();
    // The same process object can be started again only after the first run has ended, and the
    // output of that run has already been read.
    p.start(exe, {"--probe-bde"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray("bde_ok\r\n"));
}
